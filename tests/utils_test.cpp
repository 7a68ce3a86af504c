// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "utils.hpp"

#include "apoio.hpp"
#include "consola/fluxos_padrao.hpp"
#include "ficheiros/leitura_ficheiros.hpp"

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Standard input from a real file, read afresh through the program's own buffer.
void usar_entrada(const std::string& bytes) {
    // The qualified name picks the helper in apoio; without it this function would call itself.
    // The bytes must be in place as standard input before the program's buffer is opened on them.
    apoio::usar_entrada(bytes);
    abrir_entrada_padrao();
}

// What remains unread on standard input, that buffer first.
std::string resto_da_entrada() {
    std::string resto;
    // c stays an int so that EOF remains distinct from every byte, and the cast brings bytes such
    // as 0xa7 back as they were. Reading here consumes the input, so a case can ask for its
    // remainder once.
    for (int c = tomar_da_entrada(); c != EOF; c = tomar_da_entrada()) {
        resto.push_back(static_cast<char>(c));
    }
    return resto;
}

// The day clock is fixed: today is 11/04/2026 in the program's own day numbers.
TEST(DiaAtual, IsTheEleventhOfApril2026) {
    // A refused text converts to a number too, so the comparison below means something only once
    // the date is known to be accepted.
    ASSERT_EQ(validar_data("11/04/2026"), 1);
    EXPECT_EQ(obter_data_atual(), data_para_timestamp("11/04/2026"));
    // Day 0 is 01/01/2026: January to March give 31 + 28 + 31 = 90 days, and the eleventh of April
    // adds 10.
    EXPECT_EQ(obter_data_atual(), 100);
}

struct CasoData {
    const char* texto;
    int aceite;
};

class ValidarData : public testing::TestWithParam<CasoData> {};

TEST_P(ValidarData, AcceptsOnlyTenByteDatesInRange) {
    EXPECT_EQ(validar_data(GetParam().texto), GetParam().aceite) << '"' << GetParam().texto << '"';
}

// The day is held to 1 to 31 whatever the month, so 31/02/2026 passes, and the year to 2026 to
// 2100. Length is counted in bytes: "1/1/2026" has eight and is refused, while "1/1/2026xy" has
// ten and passes, its numbers being read before the tail. In "01/01/202\0006" the octal escape
// takes three digits, which leaves a NUL followed by a 6, so the text ends after nine bytes.
INSTANTIATE_TEST_SUITE_P(
    Datas, ValidarData,
    testing::Values(CasoData{"01/01/2026", 1}, CasoData{"31/12/2100", 1}, CasoData{"11/04/2026", 1},
                    CasoData{"31/12/2025", 0}, CasoData{"01/01/2101", 0}, CasoData{"01/13/2026", 0},
                    CasoData{"01/00/2026", 0}, CasoData{"32/01/2026", 0}, CasoData{"00/01/2026", 0},
                    CasoData{"31/02/2026", 1}, CasoData{"29/02/2027", 1}, CasoData{"1/1/2026", 0},
                    CasoData{" 1/ 1/2026", 1}, CasoData{"01-01-2026", 0}, CasoData{"2026/01/01", 0},
                    CasoData{"", 0}, CasoData{"01/01/20260", 0}, CasoData{"1/1/2026xy", 1},
                    CasoData{"+1/+1/2026", 1}, CasoData{"01/01/-2026", 0},
                    CasoData{"01 /01/202", 0}, CasoData{"ab/cd/efgh", 0},
                    // One byte short or one too many, where the rest would make a date.
                    CasoData{"1/01/2026", 0}, CasoData{"01/01/2026x", 0},
                    CasoData{"01/01/2026 ", 0}, CasoData{"11/04/2026\n", 0},
                    CasoData{"11/04/2026 e mais texto", 0},
                    // A NUL ends the text: the date before it is all there is.
                    CasoData{"01/01/202\0006", 0}, CasoData{"01/01/2026\0x", 1}));

struct CasoDia {
    const char* texto;
    int dia;
};

// Instantiated twice below, with dates that validar_data accepts and with texts it refuses,
// because the conversion does not depend on validation having come first.
class DataParaTimestamp : public testing::TestWithParam<CasoDia> {};

TEST_P(DataParaTimestamp, CountsDaysFromFirstOfJanuary2026) {
    // Two refused texts show the rule: 15/06/2020 gives 151 days for January to May plus 14, so
    // 165, the earlier year taking nothing away; 01/14/2026 gives 365, the twelve months there
    // are. Results beyond an int stop at INT_MIN or INT_MAX.
    EXPECT_EQ(data_para_timestamp(GetParam().texto), GetParam().dia) << GetParam().texto;
}

// Every year counts 365 days and February 28. So 29/02/2028 and 01/03/2028 share day 789 (730 + 31
// + 28), and 31/02/2026 runs on into March as day 61 (31 + 30). The last day of the range is 74 *
// 365 + 364 = 27374.
INSTANTIATE_TEST_SUITE_P(DatasValidas, DataParaTimestamp,
                         testing::Values(CasoDia{"01/01/2026", 0}, CasoDia{"11/04/2026", 100},
                                         CasoDia{"10/05/2026", 129}, CasoDia{"31/12/2026", 364},
                                         CasoDia{"01/01/2027", 365}, CasoDia{"31/12/2027", 729},
                                         CasoDia{"29/02/2028", 789}, CasoDia{"01/03/2028", 789},
                                         CasoDia{"31/02/2026", 61}, CasoDia{"03/03/2026", 61},
                                         CasoDia{"31/12/2100", 27374}));

// Texts that validar_data refuses still convert by the same rule, without reading a number that is
// not there, a month length past December, or overflowing.
INSTANTIATE_TEST_SUITE_P(DatasRecusadas, DataParaTimestamp,
                         testing::Values(CasoDia{"00/01/2026", -1}, CasoDia{"15/06/2020", 165},
                                         CasoDia{"15/06/-5", 165}, CasoDia{"01/13/2026", 365},
                                         CasoDia{"01/14/2026", 365}, CasoDia{"01/99999/2026", 365},
                                         CasoDia{"01/-3/2026", 0}, CasoDia{"01-01-2026", 0},
                                         CasoDia{"", 0}, CasoDia{"05/06", 0},
                                         CasoDia{"01/01/99999999999", 0},
                                         CasoDia{"01/01/2147483647", INT_MAX},
                                         CasoDia{"-2147483648/01/2026", INT_MIN},
                                         CasoDia{"2147483647/12/2147483647", INT_MAX}));

struct CasoNumero {
    const char* entrada;
    Leitura leitura;
    int valor; // only when a number was read
    // What must still be unread after the scan; it pins down exactly how many bytes were consumed.
    const char* resto;
};

class LerNumero : public testing::TestWithParam<CasoNumero> {};

TEST_P(LerNumero, ConsumesWhatPercentDWould) {
    const CasoNumero& caso = GetParam();
    usar_entrada(caso.entrada);
    // No case expects -7777, so finding it afterwards proves that nothing was stored when no
    // number was read.
    int valor = -7777;
    EXPECT_EQ(ler_numero_da_entrada(&valor), caso.leitura);
    EXPECT_EQ(valor, caso.leitura == Leitura::numero ? caso.valor : -7777);
    EXPECT_EQ(resto_da_entrada(), caso.resto);
}

// A file read in blocks of any size, down to one byte, scans as the stream does: a number that
// straddles two blocks is never cut.
TEST_P(LerNumero, ScansAFileReadInBlocksOfAnySizeAsTheStream) {
    const CasoNumero& caso = GetParam();
    apoio::PastaTemporaria pasta;
    apoio::escrever_ficheiro("numero", caso.entrada);
    // At capacity 1 each byte is a block of its own; at 2, "  -42abc" splits as "  ", "-4", "2a",
    // "bc", with the number across two blocks. At 64 every input fits in one block. No capacity
    // may exceed the size of bloco.
    for (const int capacidade : {1, 2, 3, 5, 8, 64}) {
        const int descritor = open("numero", O_RDONLY);
        ASSERT_GE(descritor, 0);
        char bloco[64];
        // strlen gives the file's size only because no entry of the table holds a NUL byte.
        LeitorBlocos leitor(descritor, bloco, capacidade,
                            static_cast<long long>(strlen(caso.entrada)));
        int valor = -7777;
        EXPECT_EQ(leitor.ler_numero(&valor), caso.leitura) << capacidade;
        EXPECT_EQ(valor, caso.leitura == Leitura::numero ? caso.valor : -7777) << capacidade;
        std::string resto;
        for (int c = leitor.tomar(); c != EOF; c = leitor.tomar()) {
            resto.push_back(static_cast<char>(c));
        }
        EXPECT_EQ(resto, caso.resto) << capacidade;
        // Running into the end of the file is not a read failure, even when no number was found.
        EXPECT_FALSE(leitor.falhou());
        close(descritor);
    }
}

// Leading white space, newlines included, is skipped. A number too large for an int is consumed to
// its last digit and reported as sem_numero, so 2147483648 leaves just the newline. A sign is
// consumed even when no digit follows: "-x" leaves "x". When the input ends before any digit, the
// result is fim, not sem_numero.
INSTANTIATE_TEST_SUITE_P(
    Entradas, LerNumero,
    testing::Values(CasoNumero{"42\n", Leitura::numero, 42, "\n"},
                    CasoNumero{"  -42abc\n", Leitura::numero, -42, "abc\n"},
                    CasoNumero{"\n\n\t 7 250\n", Leitura::numero, 7, " 250\n"},
                    CasoNumero{"+15", Leitura::numero, 15, ""},
                    CasoNumero{"007x", Leitura::numero, 7, "x"},
                    CasoNumero{"2147483647\n", Leitura::numero, INT_MAX, "\n"},
                    CasoNumero{"-2147483648\n", Leitura::numero, INT_MIN, "\n"},
                    CasoNumero{"2147483648\n", Leitura::sem_numero, 0, "\n"},
                    CasoNumero{"-2147483649 1\n", Leitura::sem_numero, 0, " 1\n"},
                    CasoNumero{"99999999999999999999999x", Leitura::sem_numero, 0, "x"},
                    CasoNumero{"abc\n", Leitura::sem_numero, 0, "abc\n"},
                    CasoNumero{"  x1\n", Leitura::sem_numero, 0, "x1\n"},
                    CasoNumero{"-x\n", Leitura::sem_numero, 0, "x\n"},
                    CasoNumero{"- 5\n", Leitura::sem_numero, 0, " 5\n"},
                    CasoNumero{"", Leitura::fim, 0, ""}, CasoNumero{" \n\t\n", Leitura::fim, 0, ""},
                    CasoNumero{"  -", Leitura::fim, 0, ""}, CasoNumero{"+", Leitura::fim, 0, ""}));

TEST(LerInteiro, WritesThePromptAsItStandsAndDiscardsTheRestOfTheLine) {
    usar_entrada("  -42abc\nseguinte\n");
    // The percent signs would be altered or misread if the prompt were used as a format string.
    // The pair compared is the captured output and the returned number.
    EXPECT_EQ(apoio::capturar([] { return ler_inteiro("100%d %s: "); }),
              (apoio::Capturada{"100%d %s: ", -42}));
    EXPECT_EQ(resto_da_entrada(), "seguinte\n");
}

// The first newline is white space before the number, so the read goes on to the next line instead
// of returning 0.
TEST(LerInteiro, PassesOverEmptyLines) {
    usar_entrada("\n7\n");
    EXPECT_EQ(apoio::capturar([] { return ler_inteiro(""); }).resultado, 7);
    EXPECT_EQ(resto_da_entrada(), "");
}

TEST(LerInteiro, ReturnsZeroWhenNoNumberIsReadAndStillDiscardsTheLine) {
    struct Caso {
        const char* entrada;
        const char* resto;
    };
    // In the first entry the 5 after "abc" is not taken for the number: it goes with the rest of
    // its line. The last two have no newline to find, so discarding must also stop at the end of
    // input.
    for (const Caso& caso : {Caso{"abc 5\nseguinte", "seguinte"}, Caso{"99999999999\nx", "x"},
                             Caso{"", ""}, Caso{"   ", ""}}) {
        usar_entrada(caso.entrada);
        EXPECT_EQ(apoio::capturar([] { return ler_inteiro(""); }).resultado, 0) << caso.entrada;
        EXPECT_EQ(resto_da_entrada(), caso.resto) << caso.entrada;
    }
}

struct CasoLinha {
    // Becomes part of the test's name through the generator below, so it must be unique and hold
    // only characters GoogleTest accepts there.
    const char* nome;
    std::string entrada;
    // Counts the terminating NUL: 11 leaves room for ten bytes of text. It must not exceed the 128
    // bytes of the test's buffer.
    int capacidade;
    std::string texto;
    // 1 when the read succeeded, even with an empty text; 0 at the end of input.
    int lida;
    std::string resto;
};

class LerString : public testing::TestWithParam<CasoLinha> {};

TEST_P(LerString, ReadsOneLineCutToTheBuffer) {
    const CasoLinha& caso = GetParam();
    usar_entrada(caso.entrada);
    char buffer[128];
    // With the buffer full of X, a terminator missing or misplaced shows in the comparison below.
    // This covers the end of input too, where the text must still be empty.
    memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(apoio::capturar([&] { return ler_string("", buffer, caso.capacidade); }).resultado,
              caso.lida);
    EXPECT_EQ(std::string(buffer), caso.texto);
    EXPECT_EQ(resto_da_entrada(), caso.resto);
}

// At most capacity minus one bytes are taken, and the newline is one of them though it is not
// stored. With 11, nine letters and their newline fit, while a ten-byte date fills the buffer and
// leaves its newline unread. The cut goes by bytes: capacity 4 keeps 0xc3 and leaves 0xa7, the
// other half of the same character.
INSTANTIATE_TEST_SUITE_P(
    Linhas, LerString,
    testing::Values(
        CasoLinha{"ThreeLetters", "abc\nseguinte\n", 50, "abc", 1, "seguinte\n"},
        CasoLinha{"EmptyLine", "\nseguinte\n", 50, "", 1, "seguinte\n"},
        CasoLinha{"TenBytesInElevenLeaveTheNewline", "25/12/2026\n30\n", 11, "25/12/2026", 1,
                  "\n30\n"},
        CasoLinha{"FifteenBytesInElevenLeaveTheRest", "123456789012345\n", 11, "1234567890", 1,
                  "12345\n"},
        CasoLinha{"NineBytesInElevenTakeTheWholeLine", "123456789\nx", 11, "123456789", 1, "x"},
        CasoLinha{"LastLineWithoutNewline", "fim sem quebra", 50, "fim sem quebra", 1, ""},
        CasoLinha{"CarriageReturnStays", "Rosa\r\nx\n", 50, "Rosa\r", 1, "x\n"},
        CasoLinha{"EndOfInput", "", 50, "", 0, ""},
        CasoLinha{"CapacityOneReadsNothing", "abc\n", 1, "", 1, "abc\n"},
        CasoLinha{"CutInsideAMultiByteCharacter", "ab\xc3\xa7o\n", 4, "ab\xc3", 1, "\xa7o\n"}),
    [](const testing::TestParamInfo<CasoLinha>& caso) { return std::string(caso.param.nome); });

TEST(LerString, WritesThePromptAsItStands) {
    usar_entrada("x\n");
    char buffer[10];
    EXPECT_EQ(apoio::capturar_saida([&] { ler_string("50% %s ", buffer, sizeof buffer); }),
              "50% %s ");
}

// The date fills its buffer, so its newline is still waiting and the second read takes that as a
// whole empty line. Code that reads a date and then another text has to allow for it.
TEST(LerString, ATenByteLineThenAnotherReadYieldsAnEmptyTextAtOnce) {
    usar_entrada("25/12/2026\nseguinte\n");
    char data[11];
    char depois[50];
    apoio::capturar_saida([&] {
        ler_string("", data, sizeof data);
        ler_string("", depois, sizeof depois);
    });
    EXPECT_STREQ(data, "25/12/2026");
    EXPECT_STREQ(depois, "");
    EXPECT_EQ(resto_da_entrada(), "seguinte\n");
}

struct CasoLimpar {
    const char* entrada;
    const char* resto;
};

class LimparBuffer : public testing::TestWithParam<CasoLimpar> {};

// Fits after a read that left its newline behind. After one that took the newline, the call would
// discard the following line instead.
TEST_P(LimparBuffer, DiscardsUpToAndIncludingTheNextNewline) {
    usar_entrada(GetParam().entrada);
    // The captured output must be empty: discarding input shows the user nothing.
    EXPECT_EQ(apoio::capturar_saida(limpar_buffer), "");
    EXPECT_EQ(resto_da_entrada(), GetParam().resto);
}

// A newline at the very start ends the discarding at once, so "abc" survives. Without any newline
// it ends with the input.
INSTANTIATE_TEST_SUITE_P(Entradas, LimparBuffer,
                         testing::Values(CasoLimpar{"\nabc\n", "abc\n"},
                                         CasoLimpar{"resto da linha\nabc\n", "abc\n"},
                                         CasoLimpar{"sem fim", ""}, CasoLimpar{"", ""}));

} // namespace
