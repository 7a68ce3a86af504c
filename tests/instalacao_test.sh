#!/usr/bin/env bash
# Checks an installed Hortivante as a user meets it: the program, the manual page, the user's
# guide, the documentation and the licence where the install rules put them (bin/,
# share/man/man1/, share/doc/hortivante/ under the prefix), each the same as its source, and
# nothing else; then the installed program, started from a fresh folder with an empty data/,
# through the runs under tests/instalacao/, whose output, exit status and files must match byte for
# byte. Each numbered run holds entrada (standard input), saida (the standard output expected;
# standard error must stay empty) and esperado/ (data/ as the run must leave it); the runs share
# one folder, in order.
# With --deb the tree is an unpacked .deb's: the manual page and the changelog compressed, each
# document either as it is or compressed, Debian's copyright file in place of the licence.
# HORTIVANTE_EMULADOR, when set, is a command that runs the installed program (a cross build's
# qemu-user).
#
# Usage: tests/instalacao_test.sh [--deb] PREFIX        an installed tree (a DESTDIR's usr/, an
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
read -r -a emulador <<<"${HORTIVANTE_EMULADOR:-}"

deb=""
if [ "${1:-}" = --instalar ]; then
  [ $# -eq 2 ] || { echo "usage: $0 --instalar BUILD_DIR" >&2; exit 2; }
  DESTDIR=$trabalho/raiz "${CMAKE:-cmake}" --install "$2" --prefix /usr >/dev/null
  prefixo=$trabalho/raiz/usr
else
  if [ "${1:-}" = --deb ]; then
    deb=1
    shift
  fi
  [ $# -eq 1 ] || { echo "usage: $0 [--deb] PREFIX | --instalar BUILD_DIR" >&2; exit 2; }
  prefixo=$(cd "$1" && pwd)
fi

falhas=0
falhar() {
  echo "FAILED: $*" >&2
  falhas=$((falhas + 1))
}

# Each installed file, the source it must equal once uncompressed ("" for no source), and how it
# may be stored: plain, gz (compressed only) or any (either, exactly one of the two).
doc=share/doc/hortivante
if [ -z "$deb" ]; then
  ficheiros=(
    "bin/hortivante" "" plain
    "share/man/man1/hortivante.1" "man/hortivante.1" plain
    "$doc/README.md" "README.md" plain
    "$doc/guia.md" "docs/guia.md" plain
    "$doc/robustness.md" "docs/robustness.md" plain
    "$doc/LICENSE" "LICENSES/MIT.txt" plain
  )
else
  ficheiros=(
    "bin/hortivante" "" plain
    "share/man/man1/hortivante.1" "man/hortivante.1" gz
    "$doc/README.md" "README.md" any
    "$doc/guia.md" "docs/guia.md" any
    "$doc/robustness.md" "docs/robustness.md" any
    "$doc/copyright" "pacote/copyright" plain
    "$doc/changelog" "" gz
  )
fi
esperados=()
for ((i = 0; i < ${#ficheiros[@]}; i += 3)); do
  nome=${ficheiros[i]}
  fonte=${ficheiros[i + 1]}
  modo=${ficheiros[i + 2]}
  guardado=""
  case $modo in
    plain) [ ! -f "$prefixo/$nome" ] || guardado=$nome ;;
    gz) [ ! -f "$prefixo/$nome.gz" ] || guardado=$nome.gz ;;
    any)
      if [ -f "$prefixo/$nome" ] && [ -f "$prefixo/$nome.gz" ]; then
        falhar "$nome is installed both as it is and compressed"
      elif [ -f "$prefixo/$nome" ]; then
        guardado=$nome
      elif [ -f "$prefixo/$nome.gz" ]; then
        guardado=$nome.gz
      fi
      ;;
  esac
  if [ -z "$guardado" ]; then
    falhar "$nome ($modo) is not installed under $prefixo"
    continue
  fi
  esperados+=("$guardado")
  instalado=$prefixo/$guardado
  if [[ $guardado == *.gz ]] && ! gzip -t "$instalado"; then
    falhar "$guardado is not a valid gzip file"
  elif [ -n "$fonte" ] && ! cmp -s <(gzip -dcf "$instalado") "$fontes/$fonte"; then
    falhar "$guardado differs from $fonte"
  fi
done
[ -x "$prefixo/bin/hortivante" ] || falhar "bin/hortivante is not executable"
# Nothing is installed beyond those files.
a_mais=$(comm -23 <(cd "$prefixo" && find . -type f -o -type l | sed 's|^\./||' | sort) \
  <(printf '%s\n' "${esperados[@]}" | sort))
[ -z "$a_mais" ] || falhar "installed beyond the expected files: $a_mais"

pasta=$trabalho/pasta
mkdir -p "$pasta/data"
for execucao in "$fontes"/tests/instalacao/[0-9]*; do
  nome=instalacao/$(basename "$execucao")
  estado=0
  (cd "$pasta" && "${emulador[@]}" "$prefixo/bin/hortivante" <"$execucao/entrada" >"$trabalho/saida" \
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
echo "installed tree $prefixo: program, manual page, guide, documentation, licence and session" \
  "as expected"
