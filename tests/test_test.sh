#!/usr/bin/env bash
# scripts/test as a contributor runs it, from a fresh clone of this repository's HEAD: scripts/test
# tests build/, then scripts/test outra tests outra/ and not build/, which exists by then; each run
# writes its ctest records into the folder it tests and nothing into the source tree outside it,
# so that git sees only build/ and outra/ in the clone. The environment passes through
# (HORTIVANTE_SEM_SALTOS among it).
# Usage: tests/test_test.sh
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
set -euo pipefail
if [ $# -ne 0 ]; then
  echo "usage: tests/test_test.sh   (no arguments)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
trabalho=$(mktemp -d "${TMPDIR:-/tmp}/hortivante-test-XXXXXX")
trap 'rm -rf "$trabalho"' EXIT
clone=$trabalho/clone
git clone -q "$top" "$clone"

# Each check stands on the one before it: the first that fails ends the check.
falhar() {
  echo "FAILED: $*" >&2
  exit 1
}

# Runs the clone's scripts/test with these arguments; its output goes to $trabalho/saida.
testar() {
  local estado=0
  (cd "$clone" && scripts/test "$@") >"$trabalho/saida" 2>&1 || estado=$?
  [ "$estado" = 0 ] || falhar "scripts/test $*: status $estado: $(tail -20 "$trabalho/saida")"
}

# The folder whose tests ctest ran, as it names it.
testado() {
  sed -n 's/^Test project //p' "$trabalho/saida"
}

# What git sees in the clone beyond what it tracks, ignored or not, one path a line, sorted.
por_seguir() {
  git -C "$clone" status --porcelain --ignored --untracked-files=normal | cut -c4- | sort
}

testar
[ "$(testado)" = "$clone/build" ] || falhar "scripts/test tested '$(testado)', not $clone/build"
[ -f "$clone/build/Testing/junit.xml" ] || falhar "scripts/test left no report in build/Testing"
[ "$(por_seguir)" = "build/" ] ||
  falhar "scripts/test left more than build/ in the source tree: $(por_seguir | paste -sd ' ')"
cp "$clone/build/Testing/junit.xml" "$trabalho/relatorio-de-build"

testar outra
[ "$(testado)" = "$clone/outra" ] || falhar "scripts/test outra tested '$(testado)', not $clone/outra"
[ -f "$clone/outra/Testing/junit.xml" ] || falhar "scripts/test outra left no report in outra/Testing"
cmp -s "$clone/build/Testing/junit.xml" "$trabalho/relatorio-de-build" ||
  falhar "scripts/test outra wrote into build/Testing"
[ "$(por_seguir)" = "$(printf 'build/\noutra/')" ] ||
  falhar "scripts/test outra left more than build/ and outra/ in the source tree:" \
    "$(por_seguir | paste -sd ' ')"

echo "tests/test_test.sh: scripts/test and scripts/test outra each tested their own folder and" \
  "left the clone as git left it"
