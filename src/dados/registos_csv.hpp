// registos_csv: the line format of the data files: a record written as a line, or read from one,
// by the list of its fields.
//
// A line is the fields in order, separated by one comma: an int in plain decimal, a text as its
// bytes lie. Reading takes the same fields in the same order: a number after any white space, a
// comma, a text of one byte up to its width before the next comma. The caller describes each
// record once, as a list of fields; that list drives the reading, the writing and the width of
// the longest line.
//
// It needs the block reader (ficheiros/leitura_ficheiros), from which it reads the fields.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "ficheiros/leitura_ficheiros.hpp"

#include <cstddef>
#include <numeric>
#include <span>

// The widest number an int field writes: "-2147483648".
constexpr int LARGURA_INTEIRO = 11;

// The longest line of any record: a record's own width (largura_linha) must not pass it.
constexpr int LARGURA_MAXIMA_LINHA = 256;

// One field of a record, in the order of the line: an int, or a text of this capacity
// (terminator included), at this offset in the record.
struct Campo {
    size_t deslocamento;
    int capacidade; // 0 for an int
};

// The longest line of a record: N - 1 commas, the line feed, and each field at its widest.
constexpr int largura_linha(std::span<const Campo> campos) {
    return std::accumulate(campos.begin(), campos.end(), static_cast<int>(campos.size()),
                           [](int largura, const Campo& campo) {
                               return largura + (campo.capacidade == 0 ? LARGURA_INTEIRO
                                                                       : campo.capacidade - 1);
                           });
}

// Reads one record's fields from leitor into *registo, in order. False at the first step that
// fails: the record could not be read in full, and the reading of the file ends there.
bool ler_registo(LeitorBlocos* leitor, std::span<const Campo> campos, void* registo);

// The new bytes of a data file, written into a buffer over the bytes last known of it, so that
// they are compared while they are formatted.
struct Escrita {
    char* bytes;
    int capacidade;
    int tamanho;    // the bytes formatted so far
    int conhecidos; // the bytes known of the file; -1 when none are
    bool alterada;  // the new bytes differ from the known ones
    bool cheia;     // a line did not fit: nothing after it was written
};

// A writing into bytes, of capacidade bytes, whose first conhecidos (-1: none) are those last
// known of the file.
Escrita abrir_escrita(char* bytes, int capacidade, int conhecidos);

// Writes the record's fields as one line after the lines written so far. False, writing nothing,
// when the line does not fit the buffer (escrita->cheia): the bytes are then no whole table.
bool escrever_registo(std::span<const Campo> campos, const void* registo, Escrita* escrita);
