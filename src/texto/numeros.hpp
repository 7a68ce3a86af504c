// numeros: the one "%d" scan of the program, over any source of bytes: the console's answers,
// the dates typed, the data files' fields.
//
// It needs nothing but the C library.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <climits>
#include <cstdio>

// What one integer scan found.
enum class Leitura {
    numero,     // a number was read and stored
    sem_numero, // no number: the text cannot begin one, or it leaves the 32-bit range
    fim,        // the input ended before any digit
};

// The white space that the scan passes over, at the console and in the data files alike: blank,
// tab, line feed, vertical tab, form feed and carriage return. The last five are the bytes from
// '\t' to '\r'.
inline bool e_espaco(int c) {
    return c == ' ' || static_cast<unsigned>(c - '\t') <= static_cast<unsigned>('\r' - '\t');
}

inline bool e_digito(int c) {
    return c >= '0' && c <= '9';
}

// Scans one number as scanf's "%d" does. It passes over white space, reads an optional sign and
// the digits, and leaves in the source the first byte that cannot continue the number. As with
// scanf, a sign without a digit after it is consumed. *valor is set only on Leitura::numero. A
// number outside the 32-bit range consumes all its digits and gives Leitura::sem_numero. The
// source has two members: tomar(), the next byte or EOF, and devolver(c), which gives back the
// byte c just taken and does nothing for EOF.
template <typename Fonte> Leitura ler_numero_de(Fonte* fonte, int* valor) {
    int c = fonte->tomar();
    while (e_espaco(c)) {
        c = fonte->tomar();
    }
    bool negativo = false;
    if (c == '+' || c == '-') {
        negativo = c == '-';
        c = fonte->tomar();
    }
    if (c == EOF) {
        return Leitura::fim;
    }
    if (!e_digito(c)) {
        fonte->devolver(c);
        return Leitura::sem_numero;
    }
    constexpr long long LIMITE = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    while (e_digito(c)) {
        if (magnitude <= LIMITE) {
            magnitude = magnitude * 10 + (c - '0');
        }
        c = fonte->tomar();
    }
    fonte->devolver(c);
    const long long numero = negativo ? -magnitude : magnitude;
    if (numero > INT_MAX || numero < INT_MIN) {
        return Leitura::sem_numero;
    }
    *valor = static_cast<int>(numero);
    return Leitura::numero;
}
