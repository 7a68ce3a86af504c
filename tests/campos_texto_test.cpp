// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "texto/campos_texto.hpp"

#include <gtest/gtest.h>

namespace {

// Checks which texts a comma-separated data file can hold, a lone space included, and how a text
// is fitted into a fixed-size field.
TEST(CamposTexto, ADataFileCarriesOnlyNonEmptyTextsWithoutCommas) {
    EXPECT_TRUE(texto_gravavel("Rosa"));
    EXPECT_TRUE(texto_gravavel(" "));
    EXPECT_FALSE(texto_gravavel(""));
    EXPECT_FALSE(texto_gravavel(","));
    EXPECT_FALSE(texto_gravavel("Rosa, a vermelha"));
}

// Five bytes hold four letters and the terminator, so the cut falls before the two-byte ã; the
// second copy must leave nothing of "Manj" readable.
TEST(CamposTexto, ATextIsCutToItsFieldAndTerminated) {
    char campo[5];
    copiar_texto(campo, sizeof campo, "Manjericão");
    EXPECT_STREQ(campo, "Manj");
    copiar_texto(campo, sizeof campo, "");
    EXPECT_STREQ(campo, "");
}

} // namespace
