// regras_texto: the byte rules that the console, the listings and the data files share: white
// space, the one number scan over any source of bytes, the texts a data file can carry, and
// texts and numbers joined as printf would write them.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

// What one integer scan found.
enum class Leitura {
    numero,     // a number was read and stored
    sem_numero, // no number: the text cannot begin one, or it leaves the 32-bit range
    fim,        // the input ended before any digit
};

// The one rule for white space, at the console and in the data files: blank, and tab, line feed,
// vertical tab, form feed and carriage return, which follow one another from '\t' to '\r'.
inline bool e_espaco(int c) {
    return c == ' ' || static_cast<unsigned>(c - '\t') <= static_cast<unsigned>('\r' - '\t');
}

inline bool e_digito(int c) {
    return c >= '0' && c <= '9';
}

// The "%d" scan over any source of bytes: skips white space, reads an optional sign and digits,
// and leaves in the source the first byte that cannot continue the number; like scanf, a sign
// not followed by a digit is consumed. *valor is set only on Leitura::numero; a number outside
// the 32-bit range consumes all its digits and gives Leitura::sem_numero. A source has
// tomar(fonte), the next byte or EOF, and devolver(fonte, c), which gives back the byte c last
// taken and does nothing for EOF.
template <typename Fonte> Leitura ler_numero_de(Fonte* fonte, int* valor) {
    int c = tomar(fonte);
    while (e_espaco(c)) {
        c = tomar(fonte);
    }
    bool negativo = false;
    if (c == '+' || c == '-') {
        negativo = c == '-';
        c = tomar(fonte);
    }
    if (c == EOF) {
        return Leitura::fim;
    }
    if (!e_digito(c)) {
        devolver(fonte, c);
        return Leitura::sem_numero;
    }
    constexpr long long LIMITE = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    while (e_digito(c)) {
        if (magnitude <= LIMITE) {
            magnitude = magnitude * 10 + (c - '0');
        }
        c = tomar(fonte);
    }
    devolver(fonte, c);
    const long long numero = negativo ? -magnitude : magnitude;
    if (numero > INT_MAX || numero < INT_MIN) {
        return Leitura::sem_numero;
    }
    *valor = static_cast<int>(numero);
    return Leitura::numero;
}

// Whether a data file can carry this text: a field must not be empty, and a comma would end it.
bool texto_gravavel(const char* texto);

// Copies texto into destino, cut to capacidade - 1 bytes, and terminates it.
void copiar_texto(char* destino, size_t capacidade, const char* texto);

// The widest number an int field prints, "-2147483648", and the room juntar_inteiro asks for
// at its destination, whatever it writes.
constexpr int LARGURA_INTEIRO = 11;
constexpr int ESPACO_JUNTAR_INTEIRO = 20;

// Writes valor in plain decimal at destino, which has room for ESPACO_JUNTAR_INTEIRO bytes.
// Returns the end of what was written; nothing is terminated. Inline, like juntar_texto: a
// listing's fixed words then cost a few stores each.
inline char* juntar_inteiro(char* destino, long long valor) {
    return std::to_chars(destino, destino + ESPACO_JUNTAR_INTEIRO, valor).ptr;
}

// Copies the bytes of the terminated texto, without the terminator, to destino. Returns the end.
inline char* juntar_texto(char* destino, const char* texto) {
    return std::copy_n(texto, strlen(texto), destino);
}

// Writes the texts one after the other into destino, of capacidade bytes (at least 1), as snprintf
// with a "%s" for each would: cut to capacidade - 1 bytes, and terminated. Returns the length of
// the whole join, so that capacidade or more says it was cut. Paths are joined so, without the
// code of printf.
size_t juntar_textos(char* destino, size_t capacidade,
                     std::initializer_list<std::string_view> textos);

// Writes the bytes from inicio up to fim to standard output, as a printf of them would.
void escrever_saida(const char* inicio, const char* fim);
