# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Reads the lines that `strace -y -xx` writes: every string and every descriptor's path in hex.

Each line is "name(arguments) = result", after the process's number when strace follows children
(-f); with -xx no string holds a comma or a quote, so the arguments split at ", ". The C++ tests
read their traces by the same options and rules (tests/rastro_strace.hpp). Python standard library
only.
"""

import dataclasses
import re

# How a trace must be written for this reader: descriptors with their paths, strings in hex, and
# long enough for any save's write.
OPCOES = ["-y", "-xx", "-s", "1048576"]

LINHA = re.compile(r"^(?:\d+ +)?(\w+)\((.*)\) += (.*)$")
CADEIA = re.compile(r'^"((?:\\x[0-9a-f]{2})*)"(\.\.\.)?$')
DESCRITOR = re.compile(r"^(-?\d+|AT_FDCWD)(?:<((?:\\x[0-9a-f]{2})*)>)?$")


class Ilegivel(Exception):
    """A line of the trace that is not as expected."""


@dataclasses.dataclass
class Chamada:
    """One system call of the trace, as strace wrote it."""
    nome: str
    argumentos: list
    retorno: str


def chamada(linha):
    """The Chamada of a call's line, or None for any other line."""
    m = LINHA.match(linha.rstrip("\n"))
    if not m:
        return None
    return Chamada(m.group(1), m.group(2).split(", "), m.group(3))


def bytes_de(hexa):
    return bytes(int(hexa[i + 2:i + 4], 16) for i in range(0, len(hexa), 4))


def cadeia(token):
    """The bytes of a string argument; a string that strace cut short cannot be read."""
    m = CADEIA.match(token)
    if not m or m.group(2):
        raise Ilegivel("unexpected or cut string in the trace: %.60s" % token)
    return bytes_de(m.group(1))


@dataclasses.dataclass
class Descritor:
    """A descriptor argument or result: its number (or "AT_FDCWD") and the path strace shows
    for it, None when it shows none."""
    numero: object
    caminho: str


def descritor(token):
    """The Descritor of a descriptor argument or result."""
    m = DESCRITOR.match(token)
    if not m:
        raise Ilegivel("unexpected descriptor in the trace: %.60s" % token)
    caminho = bytes_de(m.group(2)).decode(errors="surrogateescape") if m.group(2) else None
    numero = m.group(1) if m.group(1) == "AT_FDCWD" else int(m.group(1))
    return Descritor(numero, caminho)
