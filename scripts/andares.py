#!/usr/bin/env python3
# Checks the floors of src/ as the README's layout section states them: every include of the
# program is a path from src/ to a file that exists; no room (a file in a folder of src/) includes
# a module at the top of src/, nor a room of a folder that comes before its own in ORDEM; and no
# files include each other in a circle. Prints each breach and exits 1; prints one line when there
# is none.
#
# Usage: scripts/andares.py
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
import pathlib
import re
import sys

# The folders of src/, each of whose rooms may include those of its own folder and of the folders
# after it.
ORDEM = ["dados", "ficheiros", "consola", "texto"]
INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def pasta_de(caminho):
    return caminho.split("/")[0] if "/" in caminho else None


def main():
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    inclui = {}
    faltas = []
    for ficheiro in sorted(src.rglob("*.[ch]pp")):
        nome = ficheiro.relative_to(src).as_posix()
        inclui[nome] = INCLUDE.findall(ficheiro.read_text(encoding="utf-8"))
        pasta = pasta_de(nome)
        if pasta is not None and pasta not in ORDEM:
            faltas.append(f"{nome}: a folder the layout does not name")
        for incluido in inclui[nome]:
            destino = pasta_de(incluido)
            if not (src / incluido).is_file():
                faltas.append(f"{nome}: includes {incluido}, which is no path from src/")
            elif pasta is not None and destino is None:
                faltas.append(f"{nome}: a room includes the module {incluido}")
            elif pasta is not None and destino in ORDEM and ORDEM.index(destino) < ORDEM.index(pasta):
                faltas.append(f"{nome}: includes {incluido}, a folder above its own")
    # A circle: a file that its own includes lead back to.
    for inicio in inclui:
        vistos = set()
        pendentes = list(inclui[inicio])
        while pendentes:
            atual = pendentes.pop()
            if atual == inicio:
                faltas.append(f"{inicio}: its includes lead back to it")
                break
            if atual not in vistos:
                vistos.add(atual)
                pendentes.extend(inclui.get(atual, []))
    for falta in faltas:
        print(falta)
    if faltas:
        return 1
    print(f"floors of src/: {len(inclui)} files, no include up a floor, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
