// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "regras_texto.hpp"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(RegrasPartilhadas, WhiteSpaceIsTheSameSixBytesEverywhere) {
    std::string espacos;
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
    char* fim = juntar_texto(linha, "ID: ");
    fim = juntar_inteiro(fim, INT_MIN);
    fim = juntar_texto(fim, " | ");
    fim = juntar_inteiro(fim, 0);
    fim = juntar_texto(fim, " ");
    fim = juntar_inteiro(fim, -9223372036854775807LL - 1);
    EXPECT_EQ(std::string(linha, fim), "ID: -2147483648 | 0 -9223372036854775808");
    char campo[5];
    copiar_texto(campo, sizeof campo, "Manjericão");
    EXPECT_STREQ(campo, "Manj");
    copiar_texto(campo, sizeof campo, "");
    EXPECT_STREQ(campo, "");
}

} // namespace
