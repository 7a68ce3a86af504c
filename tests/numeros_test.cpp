// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "texto/numeros.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Numeros, WhiteSpaceIsTheSameSixBytesEverywhere) {
    std::string espacos;
    // From -1, the usual EOF, through byte 255: a true answer for -1 would put a stray 0xFF first.
    for (int c = -1; c < 256; ++c) {
        if (e_espaco(c)) {
            espacos.push_back(static_cast<char>(c));
        }
    }
    // Found in ascending order: 9 to 13, then 32.
    EXPECT_EQ(espacos, "\t\n\v\f\r ");
}

} // namespace
