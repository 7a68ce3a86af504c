#!/usr/bin/env python3
# Lists the tests that a ctest JUnit report (ctest --output-junit) says did not run, one a line,
# each with its reason: the line GoogleTest printed after "Skipped" in the test's output, which
# the report keeps whole; for a test that printed none, what ctest says of it. Prints nothing
# when every test ran.
#
# Usage: scripts/saltos.py REPORT
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
import re
import sys
import xml.etree.ElementTree as ET

# GoogleTest's line for a skip, "FILE:LINE: Skipped", followed by the message's first line.
SALTO = re.compile(r"^[^\n]*:\d+: Skipped\n([^\n]*)", re.MULTILINE)


def razao(caso):
    saida = caso.findtext("system-out") or ""
    achada = SALTO.search(saida)
    if achada and achada.group(1).strip():
        return achada.group(1).strip()
    saltado = caso.find("skipped")
    mensagem = saltado.get("message", "") if saltado is not None else ""
    return f"no reason printed ({mensagem or 'not run'})"


def main():
    if len(sys.argv) != 2:
        print("usage: scripts/saltos.py REPORT", file=sys.stderr)
        return 2
    saltados = [(caso.get("name"), razao(caso))
                for caso in ET.parse(sys.argv[1]).getroot().iter("testcase")
                if caso.get("status") in ("notrun", "disabled")]
    for nome, porque in sorted(saltados):
        print(f"  {nome}: {porque}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
