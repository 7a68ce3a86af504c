// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/registos_csv.hpp"

#include <climits>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A record of the three kinds of field a data file's line holds: an int, a text of capacity 6,
// and another int.
struct Registo {
    int numero;
    char texto[6];
    int outro;
};

constexpr Campo CAMPOS[] = {
    {offsetof(Registo, numero), 0},
    {offsetof(Registo, texto), sizeof(Registo::texto)},
    {offsetof(Registo, outro), 0},
};

std::string descrever(const Registo& r) {
    return std::to_string(r.numero) + "|" + r.texto + "|" + std::to_string(r.outro) + "\n";
}

// Every record of bytes, read as a load reads them up to the first that cannot be read in full,
// described one a line; "ilegivel" for that one.
std::string ler(const std::string& bytes) {
    LeitorBlocos leitor(bytes.data(), static_cast<int>(bytes.size()));
    std::string lidos;
    while (leitor.saltar_espacos()) {
        Registo r{};
        if (!ler_registo(&leitor, CAMPOS, &r)) {
            return lidos + "ilegivel\n";
        }
        lidos += descrever(r);
    }
    return lidos;
}

// The lines of these records, written into a buffer of a capacity of its own.
std::string escrever(const std::vector<Registo>& registos) {
    static char bytes[4 * LARGURA_MAXIMA_LINHA];
    Escrita escrita = abrir_escrita(bytes, sizeof bytes, -1);
    for (const Registo& r : registos) {
        EXPECT_TRUE(escrever_registo(CAMPOS, &r, &escrita));
    }
    return {bytes, static_cast<size_t>(escrita.tamanho)};
}

TEST(RegistosCsv, EachLineReadsBackAsTheRecordItWasWrittenFrom) {
    const std::vector<Registo> registos = {
        {42, "Rosa", 100}, {-7, "a b", 0}, {INT_MIN, "12345", INT_MAX}};
    const std::string linhas = "42,Rosa,100\n-7,a b,0\n-2147483648,12345,2147483647\n";
    EXPECT_EQ(escrever(registos), linhas);
    EXPECT_EQ(ler(linhas), "42|Rosa|100\n-7|a b|0\n-2147483648|12345|2147483647\n");
}

TEST(RegistosCsv, AReadingStopsAtTheFirstRecordThatCannotBeReadInFull) {
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* lidos;
    };
    for (const Caso& caso : {
             Caso{"blanks before numbers, none before a comma", " 1,R, +2\n", "1|R|2\n"},
             Caso{"a text beyond its width", "1,123456,2\n3,R,4\n", "ilegivel\n"},
             Caso{"a text at its width", "1,12345,2\n", "1|12345|2\n"},
             Caso{"a missing field", "1,R,2\n1,R\n", "1|R|2\nilegivel\n"},
             Caso{"a blank before a comma", "1,R ,2\n2 ,R,4\n", "1|R |2\nilegivel\n"},
             Caso{"an empty text", "1,,2\n", "ilegivel\n"},
             Caso{"a NUL inside a text", "1,R\0S,2\n"s, "ilegivel\n"},
             Caso{"a number beyond 32 bits", "1,R,2147483648\n", "ilegivel\n"},
             Caso{"the bytes end inside a record", "1,R,2\n3,S,", "1|R|2\nilegivel\n"},
             Caso{"the bytes end after a text", "1,R,2\n3,S", "1|R|2\nilegivel\n"},
         }) {
        EXPECT_EQ(ler(caso.bytes), caso.lidos) << caso.nome;
    }
}

// A spreadsheet's "CSV UTF-8" puts a byte-order mark before the first record: only there, and
// only whole, is it no part of the file's text.
TEST(RegistosCsv, AByteOrderMarkAtTheStartIsPassedOverAndNowhereElse) {
    const std::string marca = "\xEF\xBB\xBF";
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* lidos;
    };
    for (const Caso& caso : {
             Caso{"a mark, then a record", marca + "1,R,2\n", "1|R|2\n"},
             Caso{"a mark, then blank lines", marca + "\r\n\n1,R,2\n", "1|R|2\n"},
             Caso{"only the mark", marca, ""},
             Caso{"a mark, then a header line", marca + "id,texto,outro\n1,R,2\n", "ilegivel\n"},
             Caso{"two marks", marca + marca + "1,R,2\n", "ilegivel\n"},
             Caso{"a mark cut short",
                  "\xEF\xBB"
                  "1,R,2\n",
                  "ilegivel\n"},
             Caso{"a mark before the second record", "1,R,2\n" + marca + "3,S,4\n",
                  "1|R|2\nilegivel\n"},
             Caso{"a mark inside a text", "1,\xEF\xBB\xBFR,2\n", "1|\xEF\xBB\xBFR|2\n"},
         }) {
        EXPECT_EQ(ler(caso.bytes), caso.lidos) << caso.nome;
    }
}

// Every field at its widest makes the longest line: a line one byte longer could not exist, and
// the buffers of the data files are made of these widths.
TEST(RegistosCsv, TheWidestRecordFillsItsLineWidthExactly) {
    const Registo largo{INT_MIN, "12345", INT_MIN};
    EXPECT_EQ(escrever({largo}).size(), static_cast<size_t>(largura_linha(CAMPOS)));
    EXPECT_EQ(largura_linha(CAMPOS), 2 * LARGURA_INTEIRO + 5 + 3);
}

TEST(RegistosCsv, AWriterNeverPassesItsCapacity) {
    char bytes[40];
    memset(bytes, '#', sizeof bytes);
    Escrita escrita = abrir_escrita(bytes, 20, -1);
    const Registo um{1, "Rosa", 100};
    const Registo dois{2, "Cacto", 90};
    EXPECT_TRUE(escrever_registo(CAMPOS, &um, &escrita));
    EXPECT_FALSE(escrever_registo(CAMPOS, &dois, &escrita));
    EXPECT_TRUE(escrita.cheia);
    EXPECT_EQ(escrita.tamanho, 11);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "1,Rosa,100\n#############################");
}

// A line that ends on the buffer's last byte fits; a buffer one byte short holds the lines before
// it and nothing of it.
TEST(RegistosCsv, AWriterFillsItsBufferToTheLastByte) {
    const Registo rosa{1, "Rosa", 100};
    const Registo cacto{2, "Cacto", 90};
    const std::string linha_rosa = "1,Rosa,100\n";
    const std::string linha_cacto = "2,Cacto,90\n";
    struct Caso {
        size_t capacidade;
        bool cabe;
        std::string bytes;
    };
    for (const Caso& caso : {
             Caso{linha_rosa.size() + linha_cacto.size(), true, linha_rosa + linha_cacto},
             Caso{linha_rosa.size() + linha_cacto.size() - 1, false, linha_rosa},
             Caso{linha_rosa.size(), false, linha_rosa},
             Caso{linha_rosa.size() - 1, false, ""},
         }) {
        SCOPED_TRACE(caso.capacidade);
        std::vector<char> bytes(caso.capacidade);
        Escrita escrita = abrir_escrita(bytes.data(), static_cast<int>(caso.capacidade), -1);
        const bool cabe =
            escrever_registo(CAMPOS, &rosa, &escrita) && escrever_registo(CAMPOS, &cacto, &escrita);
        EXPECT_EQ(cabe, caso.cabe);
        EXPECT_EQ(escrita.cheia, !caso.cabe);
        EXPECT_EQ(std::string(bytes.data(), static_cast<size_t>(escrita.tamanho)), caso.bytes);
    }
}

TEST(RegistosCsv, AWriterTellsWhetherTheNewBytesDifferFromTheKnownOnes) {
    const Registo podar{1, "Podar", 3};
    struct Caso {
        std::string conhecidos;
        bool alterada;
    };
    for (const Caso& caso : {Caso{"1,Podar,3\n", false}, Caso{"1,Podar,4\n", true},
                             Caso{"1,Podar,", true}, Caso{"1,Podar,3\n2,X,1\n", false}}) {
        char bytes[64];
        caso.conhecidos.copy(bytes, caso.conhecidos.size());
        Escrita escrita =
            abrir_escrita(bytes, sizeof bytes, static_cast<int>(caso.conhecidos.size()));
        ASSERT_TRUE(escrever_registo(CAMPOS, &podar, &escrita));
        EXPECT_EQ(escrita.alterada, caso.alterada) << caso.conhecidos;
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(escrita.tamanho)), "1,Podar,3\n");
    }
}

} // namespace
