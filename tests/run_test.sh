#!/usr/bin/env bash
# scripts/run as a new user meets it, from a fresh clone of this repository's HEAD with HOME
# pointing at a scratch folder and no XDG_DATA_HOME. --help and -h print the usage and exit 0,
# saying as the README does where the script's messages go and the status of a refusal; any other
# option, or more than one FOLDER, is refused with status 2; neither builds nor creates anything.
# Then it must say what it builds, say where the data lives, and run the program with its data in
# HOME/.local/share/hortivante/data, leaving the clone as clean as git sees it. Then, on the same
# build: XDG_DATA_HOME moves the data, a FOLDER argument moves it, and a FOLDER inside the source
# tree is refused before anything is created.
# The session is the first run of tests/instalacao/, whose output and files must match byte for
# byte.
# Usage: tests/run_test.sh
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
set -euo pipefail
if [ $# -ne 0 ]; then
  echo "usage: tests/run_test.sh   (no arguments)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
sessao=$top/tests/instalacao/1
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/hortivante-run-XXXXXX")
trap 'rm -rf "$trabalho"' EXIT
git clone -q "$top" "$trabalho/clone"
mkdir "$trabalho/casa"

falhas=0
falhar() {
  echo "FAILED: $*" >&2
  falhas=$((falhas + 1))
}

# Runs the clone's scripts/run with the session as input, HOME at the scratch folder, and the
# given environment and arguments; its outputs go to $trabalho/saida and $trabalho/erros.
executar() {
  local estado=0
  env -u XDG_DATA_HOME HOME="$trabalho/casa" "$@" <"$sessao/entrada" >"$trabalho/saida" \
    2>"$trabalho/erros" || estado=$?
  return $estado
}

# The session's output and files, and the line that says where the data lives.
verificar_sessao() {
  local caso=$1 dados=$2
  cmp -s "$trabalho/saida" "$sessao/saida" ||
    falhar "$caso: the program's output differs: $(diff "$sessao/saida" "$trabalho/saida" | head)"
  grep -qxF "scripts/run: the data lives in $dados (scripts/run FOLDER keeps it in FOLDER/data instead)" \
    "$trabalho/erros" || falhar "$caso: no line saying that the data lives in $dados"
  diff -r "$sessao/esperado" "$dados" >/dev/null 2>&1 ||
    falhar "$caso: $dados does not hold the session's files"
}

# Nothing is built or created before the arguments are understood.
nada_criado() {
  local caso=$1
  [ -z "$(git -C "$trabalho/clone" status --porcelain --ignored)" ] ||
    falhar "$caso: the clone is no longer as cloned: $(git -C "$trabalho/clone" status --porcelain --ignored)"
  [ -z "$(ls -A "$trabalho/casa")" ] || falhar "$caso: HOME is no longer empty: $(ls -A "$trabalho/casa")"
}
for opcao in --help -h; do
  caso="scripts/run $opcao"
  estado=0
  executar "$trabalho/clone/scripts/run" "$opcao" || estado=$?
  [ "$estado" -eq 0 ] || falhar "$caso: exit status $estado, not 0"
  head -n 1 "$trabalho/saida" | grep -q '^usage: scripts/run \[FOLDER\]$' ||
    falhar "$caso: no usage on standard output"
  # What the README says of the script, the help says too.
  for dito in "go to standard error" "standard output is the program's" "exit status 2" \
    "installs g++, CMake and make"; do
    tr '\n' ' ' <"$trabalho/saida" | grep -qF "$dito" || falhar "$caso: the help does not say \"$dito\""
  done
  [ ! -s "$trabalho/erros" ] || falhar "$caso: standard error: $(head -3 "$trabalho/erros")"
  nada_criado "$caso"
done
# Refused with status 2 and the usage on standard error, before anything is built or created.
recusado() {
  local caso="scripts/run $*" estado=0
  executar "$trabalho/clone/scripts/run" "$@" || estado=$?
  [ "$estado" -eq 2 ] || falhar "$caso: exit status $estado, not 2"
  [ ! -s "$trabalho/saida" ] || falhar "$caso: standard output: $(head -3 "$trabalho/saida")"
  grep -q '^usage: scripts/run' "$trabalho/erros" || falhar "$caso: no usage on standard error"
  nada_criado "$caso"
}
for opcao in -x --data -- --help=x; do
  recusado "$opcao"
done
recusado --help x
recusado "$trabalho/um" "$trabalho/dois"
if [ -e "$trabalho/um" ] || [ -e "$trabalho/dois" ]; then
  falhar "scripts/run with two folders: a folder was created"
fi

caso="scripts/run, fresh clone"
if executar "$trabalho/clone/scripts/run"; then
  verificar_sessao "$caso" "$trabalho/casa/.local/share/hortivante/data"
  grep -q 'scripts/run: building the program' "$trabalho/erros" &&
    grep -qE '^\[ *[0-9]+%\] (Building CXX object|Linking CXX executable)' "$trabalho/erros" ||
    falhar "$caso: no progress shown while building"
  [ -z "$(git -C "$trabalho/clone" status --porcelain)" ] ||
    falhar "$caso: the clone is no longer clean: $(git -C "$trabalho/clone" status --porcelain)"
  [ ! -e "$trabalho/clone/data" ] || falhar "$caso: data/ was created in the source tree"
else
  falhar "$caso: exit status $?: $(tail -5 "$trabalho/erros")"
fi

caso="scripts/run with XDG_DATA_HOME"
if executar XDG_DATA_HOME="$trabalho/xdg" "$trabalho/clone/scripts/run"; then
  verificar_sessao "$caso" "$trabalho/xdg/hortivante/data"
else
  falhar "$caso: exit status $?: $(tail -5 "$trabalho/erros")"
fi

caso="scripts/run FOLDER"
if executar "$trabalho/clone/scripts/run" "$trabalho/outra pasta"; then
  verificar_sessao "$caso" "$trabalho/outra pasta/data"
else
  falhar "$caso: exit status $?: $(tail -5 "$trabalho/erros")"
fi

caso="scripts/run FOLDER inside the source tree"
estado=0
executar "$trabalho/clone/scripts/run" "$trabalho/clone/dados" || estado=$?
[ "$estado" -eq 2 ] || falhar "$caso: exit status $estado, not 2"
[ ! -s "$trabalho/saida" ] || falhar "$caso: the program ran"
grep -q 'lies inside the source tree' "$trabalho/erros" || falhar "$caso: no reason given"
[ ! -e "$trabalho/clone/dados" ] || falhar "$caso: the folder was created"

if [ "$falhas" -ne 0 ]; then
  echo "scripts/run: $falhas checks failed" >&2
  exit 1
fi
echo "scripts/run: answers --help and refuses other options untouched, builds from a fresh" \
  "clone, keeps the data in HOME/.local/share/hortivante, XDG_DATA_HOME or FOLDER, and refuses" \
  "a folder inside the source tree"
