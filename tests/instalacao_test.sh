#!/usr/bin/env bash
# Checks an installed Hortivante as a user meets it: the program, the manual page and the
# documentation where the install rules put them (bin/, share/man/man1/, share/doc/hortivante/
# under the prefix), each the same as its source; then the installed program, started from a
# fresh folder with an empty data/, through the runs under tests/instalacao/, whose output, exit
# status and files must match byte for byte. Each numbered run holds entrada (standard input),
# saida (the standard output expected; standard error must stay empty) and esperado/ (data/ as
# the run must leave it); the runs share one folder, in order.
#
# Usage: tests/instalacao_test.sh PREFIX                an installed tree (a DESTDIR's usr/, an
#                                                       unpacked .deb's usr/ or .tar.gz)
#        tests/instalacao_test.sh --instalar BUILD_DIR  first installs BUILD_DIR, prefix /usr,
#                                                       into a scratch DESTDIR ($CMAKE: cmake)
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
set -euo pipefail
fontes=$(cd "$(dirname "$0")/.." && pwd)
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/hortivante-instalacao-XXXXXX")
trap 'rm -rf "$trabalho"' EXIT

if [ "${1:-}" = --instalar ]; then
  [ $# -eq 2 ] || { echo "usage: $0 --instalar BUILD_DIR" >&2; exit 2; }
  DESTDIR=$trabalho/raiz "${CMAKE:-cmake}" --install "$2" --prefix /usr >/dev/null
  prefixo=$trabalho/raiz/usr
else
  [ $# -eq 1 ] || { echo "usage: $0 PREFIX | --instalar BUILD_DIR" >&2; exit 2; }
  prefixo=$(cd "$1" && pwd)
fi

falhas=0
falhar() {
  echo "FAILED: $*" >&2
  falhas=$((falhas + 1))
}

# Each installed file, and the source it must equal once uncompressed.
ficheiros=(
  "bin/hortivante" ""
  "share/man/man1/hortivante.1.gz" "man/hortivante.1"
  "share/doc/hortivante/README.md" "README.md"
  "share/doc/hortivante/robustness.md" "docs/robustness.md"
  "share/doc/hortivante/copyright" "pacote/copyright"
  "share/doc/hortivante/changelog.gz" ""
)
for ((i = 0; i < ${#ficheiros[@]}; i += 2)); do
  instalado=$prefixo/${ficheiros[i]}
  fonte=${ficheiros[i + 1]}
  if [ ! -f "$instalado" ]; then
    falhar "${ficheiros[i]} is not installed under $prefixo"
  elif [[ $instalado == *.gz ]] && ! gzip -t "$instalado"; then
    falhar "${ficheiros[i]} is not a valid gzip file"
  elif [ -n "$fonte" ] && ! cmp -s <(gzip -dcf "$instalado") "$fontes/$fonte"; then
    falhar "${ficheiros[i]} differs from $fonte"
  fi
done
[ -x "$prefixo/bin/hortivante" ] || falhar "bin/hortivante is not executable"

pasta=$trabalho/pasta
mkdir -p "$pasta/data"
for execucao in "$fontes"/tests/instalacao/[0-9]*; do
  nome=instalacao/$(basename "$execucao")
  estado=0
  (cd "$pasta" && "$prefixo/bin/hortivante" <"$execucao/entrada" >"$trabalho/saida" \
    2>"$trabalho/erros") || estado=$?
  [ "$estado" -eq 0 ] || falhar "$nome: exit status $estado, not 0"
  cmp -s "$trabalho/saida" "$execucao/saida" ||
    falhar "$nome: standard output differs: $(diff "$execucao/saida" "$trabalho/saida" | head -20)"
  [ ! -s "$trabalho/erros" ] || falhar "$nome: standard error: $(head -5 "$trabalho/erros")"
  diff -r "$execucao/esperado" "$pasta/data" >"$trabalho/diferencas" ||
    falhar "$nome: data/ differs from esperado/: $(head -20 "$trabalho/diferencas")"
done

if [ "$falhas" -ne 0 ]; then
  echo "installed tree $prefixo: $falhas checks failed" >&2
  exit 1
fi
echo "installed tree $prefixo: program, manual page, documentation and session as expected"
