// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "texto/regras_texto.hpp"

#include <climits>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(RegrasPartilhadas, WhiteSpaceIsTheSameSixBytesEverywhere) {
    std::string espacos;
    // The range covers EOF (-1) and every unsigned byte. Matches are gathered in ascending order,
    // so the expected string is too, and a wrongly accepted -1 would come first.
    for (int c = -1; c < 256; ++c) {
        if (e_espaco(c)) {
            espacos.push_back(static_cast<char>(c));
        }
    }
    EXPECT_EQ(espacos, "\t\n\v\f\r ");
}

TEST(RegrasPartilhadas, ADataFileCarriesOnlyNonEmptyTextsWithoutCommas) {
    EXPECT_TRUE(texto_gravavel("Rosa"));
    EXPECT_TRUE(texto_gravavel(" "));
    EXPECT_FALSE(texto_gravavel(""));
    EXPECT_FALSE(texto_gravavel(","));
    EXPECT_FALSE(texto_gravavel("Rosa, a vermelha"));
}

TEST(RegrasPartilhadas, TextsAndNumbersAreJoinedAsPrintfWouldWriteThem) {
    char linha[64];
    // Each call returns the position just past what it wrote, where the next one continues. No
    // capacity is passed, so the buffer must be large enough: this line takes 40 of its 64 bytes.
    char* fim = juntar_texto(linha, "ID: ");
    fim = juntar_inteiro(fim, INT_MIN);
    fim = juntar_texto(fim, " | ");
    fim = juntar_inteiro(fim, 0);
    fim = juntar_texto(fim, " ");
    // The smallest long long has no positive counterpart, so it cannot be written as one negated
    // literal.
    fim = juntar_inteiro(fim, -9223372036854775807LL - 1);
    EXPECT_EQ(std::string(linha, fim), "ID: -2147483648 | 0 -9223372036854775808");
    char campo[5];
    // Five bytes hold four letters and the terminator, hence "Manj".
    copiar_texto(campo, sizeof campo, "Manjericão");
    EXPECT_STREQ(campo, "Manj");
    copiar_texto(campo, sizeof campo, "");
    EXPECT_STREQ(campo, "");
}

TEST(RegrasPartilhadas, TextsAreJoinedIntoABufferAndCutAsSnprintfCutsThem) {
    struct Caso {
        size_t capacidade;
        const char* escrito;
        size_t total;
    };
    const Caso casos[] = {
        {16, "data/plantas", 12}, // room to spare
        {13, "data/plantas", 12}, // exactly the terminator's room
        {12, "data/planta", 12},  // one byte short: cut, and the whole length still told
        {1, "", 12},              // room for the terminator alone
    };
    for (const Caso& caso : casos) {
        // Filling with 'x' exposes a missing terminator, since stray letters would follow the
        // text.
        char destino[16];
        memset(destino, 'x', sizeof destino);
        EXPECT_EQ(juntar_textos(destino, caso.capacidade, {"data", "", "/", "plantas"}), caso.total)
            << caso.capacidade;
        EXPECT_STREQ(destino, caso.escrito) << caso.capacidade;
        char esperado[16];
        snprintf(esperado, caso.capacidade, "%s%s%s%s", "data", "", "/", "plantas");
        EXPECT_STREQ(destino, esperado) << caso.capacidade;
    }
    char pasta[8];
    // The view ends after "ab/" with no terminator there, so its length must be respected: 3 bytes
    // plus 1 gives 4.
    EXPECT_EQ(juntar_textos(pasta, sizeof pasta, {std::string_view("ab/cd", 3), "x"}), 4U);
    EXPECT_STREQ(pasta, "ab/x");
}

} // namespace
