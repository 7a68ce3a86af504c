// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/leitura_ficheiros.hpp"

#include "apoio.hpp"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both halves read a 17-byte record. A block with room to spare keeps the text from its first
// byte, and tamanho_inteiro gives its length; with an 8-byte block the earlier bytes are
// overwritten and the answer is -1.
TEST(LeitorBlocos, KeepsAFileThatFitsWholeFromItsFirstByte) {
    apoio::PastaTemporaria pasta;
    const std::string bytes = "1,Rosa,R,d,3,100\n";
    apoio::escrever_ficheiro("cabe", bytes);
    // A text counts as whole while it is shorter than the block, so 18 is the smallest capacity
    // that keeps these 17 bytes.
    for (const int capacidade : {static_cast<int>(bytes.size()) + 1, 64}) {
        const int descritor = open("cabe", O_RDONLY);
        char bloco[64];
        LeitorBlocos leitor(descritor, bloco, capacidade, static_cast<long long>(bytes.size()));
        while (leitor.tomar() != EOF) {
        }
        ASSERT_EQ(leitor.tamanho_inteiro(), static_cast<int>(bytes.size()));
        EXPECT_EQ(std::string(bloco, bytes.size()), bytes);
        close(descritor);
    }
    const int descritor = open("cabe", O_RDONLY);
    char bloco[8];
    LeitorBlocos leitor(descritor, bloco, sizeof bloco, static_cast<long long>(bytes.size()));
    std::string lido;
    for (int c = leitor.tomar(); c != EOF; c = leitor.tomar()) {
        lido.push_back(static_cast<char>(c));
        // The position is that of the next byte to take: 1 after the first byte, 17 at the end.
        EXPECT_EQ(leitor.posicao(), static_cast<long long>(lido.size()));
    }
    EXPECT_EQ(lido, bytes);
    EXPECT_EQ(leitor.tamanho_inteiro(), -1);
    close(descritor);
}

// Another program appends to the file while it is read: the reading ends at the size the file had
// when it was opened, whether the file lies whole in the buffer or spans many blocks.
TEST(LeitorBlocos, ReadsNoFurtherThanTheSizeTheFileHadWhenOpened) {
    apoio::PastaTemporaria pasta;
    const std::string antes = "1,1,100,5\n2,1,100,7\n";
    for (const int capacidade : {4, 64}) {
        apoio::escrever_ficheiro("regas", antes);
        const int descritor = open("regas", O_RDONLY);
        // The size is taken before the append and bounds the reading: 20 bytes, though the file
        // holds 30 by the time the loop ends.
        struct stat estado {};
        EXPECT_EQ(fstat(descritor, &estado), 0);
        char bloco[64];
        LeitorBlocos leitor(descritor, bloco, capacidade, estado.st_size);
        // Taking one byte before the append makes the file grow while the reading is under way,
        // not before it starts.
        std::string lido(1, static_cast<char>(leitor.tomar()));
        apoio::acrescentar("regas", "3,1,100,9\n");
        for (int c = leitor.tomar(); c != EOF; c = leitor.tomar()) {
            lido.push_back(static_cast<char>(c));
        }
        EXPECT_EQ(lido, antes) << capacidade;
        EXPECT_FALSE(leitor.falhou());
        EXPECT_EQ(leitor.tamanho_inteiro(), capacidade == 64 ? static_cast<int>(antes.size()) : -1);
        close(descritor);
    }
}

// A directory opens but read fails on it with EISDIR. tomar answers EOF as at a true end, so
// falhou is what tells the two apart, and ler_numero gives Leitura::fim, not a malformed number.
TEST(LeitorBlocos, ARefusedReadEndsTheFileAndIsNoted) {
    apoio::PastaTemporaria pasta;
    std::filesystem::create_directory("pasta");
    const int descritor = open("pasta", O_RDONLY | O_DIRECTORY);
    char bloco[8];
    // The stated size of 1 leaves a byte to ask for, so the EOF comes from the refused read and
    // not from an empty file.
    LeitorBlocos leitor(descritor, bloco, sizeof bloco, 1);
    EXPECT_EQ(leitor.tomar(), EOF);
    EXPECT_TRUE(leitor.falhou());
    int valor = 0;
    EXPECT_EQ(leitor.ler_numero(&valor), Leitura::fim);
    close(descritor);
}

// A spreadsheet's "CSV UTF-8" begins with this mark: no part of the text.
constexpr char MARCA[] = "\xEF\xBB\xBF";

// Every byte the reader takes from the file at caminho, each checked against the offset it stands
// at in the file.
std::string tomar_tudo(const char* caminho, int capacidade, char* bloco,
                       const std::string& ficheiro, LeitorBlocos* leitor) {
    // The descriptor is opened and closed here while the reader and its block belong to the
    // caller, who can still ask about the failure and the whole size afterwards but must not take
    // more bytes from the file.
    const int descritor = open(caminho, O_RDONLY);
    *leitor = LeitorBlocos(descritor, bloco, capacidade, static_cast<long long>(ficheiro.size()));
    std::string lido;
    for (int c = leitor->tomar(); c != EOF; c = leitor->tomar()) {
        lido.push_back(static_cast<char>(c));
        // The position already lies past the byte just taken, hence the - 1. After a mark the
        // first byte of text leaves it at 4, and that byte is at offset 3.
        const long long depois = leitor->posicao();
        EXPECT_EQ(ficheiro[static_cast<size_t>(depois - 1)], static_cast<char>(c)) << depois;
    }
    close(descritor);
    return lido;
}

// The mark is passed over at any block size that holds it, also when the file spans many blocks,
// and the offsets stay those of the file, so that a line counted from one is right.
TEST(LeitorBlocos, PassesOverAByteOrderMarkAtTheStartOfAFile) {
    apoio::PastaTemporaria pasta;
    struct Caso {
        std::string ficheiro;
        std::string texto; // what the reader hands out
    };
    const std::string linhas = "1,Rosa,R,d,3,100\n\n2,Cacto,C,d,4,90\n";
    // One mark at offset 0 is dropped; a second one, or one after other text, is handed out as
    // text. A file that ends inside the mark, or differs from it in the third byte, must come out
    // complete. "\xEF\xBB" and "7\n" are joined at run time because a hex escape would take the 7
    // as another digit.
    for (const Caso& caso : {
             Caso{MARCA + linhas, linhas},
             Caso{MARCA, ""},
             Caso{std::string(MARCA) + "\n\n7", "\n\n7"},
             Caso{std::string(MARCA) + MARCA + "7", std::string(MARCA) + "7"},
             Caso{std::string("7") + MARCA, std::string("7") + MARCA},
             Caso{"\xEF\xBB", "\xEF\xBB"},
             Caso{"\xEF", "\xEF"},
             Caso{std::string("\xEF\xBB") + "7\n", std::string("\xEF\xBB") + "7\n"},
             Caso{"\xEF\xBB\xBE", "\xEF\xBB\xBE"},
         }) {
        apoio::escrever_ficheiro("marcado", caso.ficheiro);
        // 3 is the smallest block that can hold the mark.
        for (const int capacidade : {3, 4, 5, 8, 64}) {
            char bloco[64];
            LeitorBlocos leitor;
            EXPECT_EQ(tomar_tudo("marcado", capacidade, bloco, caso.ficheiro, &leitor), caso.texto)
                << capacidade << " " << caso.ficheiro;
            EXPECT_FALSE(leitor.falhou());
            // The text is measured without its mark: the mark followed by "\n\n7" is a 6-byte
            // file, yet its 3 bytes of text count as whole in a block of 4.
            const bool cabe = caso.texto.size() < static_cast<size_t>(capacidade);
            ASSERT_EQ(leitor.tamanho_inteiro(), cabe ? static_cast<int>(caso.texto.size()) : -1)
                << capacidade << " " << caso.ficheiro;
            // The text must start at bloco[0], with no mark left in front of it.
            if (cabe) {
                EXPECT_EQ(std::string(bloco, caso.texto.size()), caso.texto);
            }
        }
        // The same bytes read from memory, with no descriptor or block, must give the same text.
        LeitorBlocos leitor(caso.ficheiro.data(), static_cast<int>(caso.ficheiro.size()));
        std::string lido;
        for (int c = leitor.tomar(); c != EOF; c = leitor.tomar()) {
            lido.push_back(static_cast<char>(c));
        }
        EXPECT_EQ(lido, caso.texto) << "in memory: " << caso.ficheiro;
        // The mark counts in the position even when nothing is handed out: a file of the mark
        // alone ends at 3.
        EXPECT_EQ(leitor.posicao(), static_cast<long long>(caso.ficheiro.size()));
    }
}

TEST(LeitorBlocos, CountsTheLinesOfAMarkedFileFromItsFirstRecord) {
    apoio::PastaTemporaria pasta;
    const std::string ficheiro = std::string(MARCA) + "\n\n1,x\nmau";
    apoio::escrever_ficheiro("marcado", ficheiro);
    const int descritor = open("marcado", O_RDONLY);
    char bloco[4];
    LeitorBlocos leitor(descritor, bloco, sizeof bloco, static_cast<long long>(ficheiro.size()));
    EXPECT_TRUE(leitor.saltar_espacos());
    EXPECT_EQ(leitor.posicao(), 5);
    EXPECT_EQ(contar_linha(descritor, 0, 1, leitor.posicao()), 3);
    // Counting from offset 0 again on a descriptor already read from shows that the result does
    // not depend on where earlier reads left it.
    EXPECT_EQ(contar_linha(descritor, 0, 1, 0), 1);
    EXPECT_EQ(contar_linha(descritor, 0, 1, static_cast<long long>(ficheiro.find('m'))), 4);
    close(descritor);
}

// A file of more than 2^31 lines would take gigabytes to write: the count is carried on instead
// from a line past the largest int, as it reaches it in such a file, and must go on past it.
TEST(LeitorBlocos, CountsLinesPastTwoToTheThirtyFirst) {
    apoio::PastaTemporaria pasta;
    const std::string ficheiro = std::string(5000, '\n') + "mau";
    apoio::escrever_ficheiro("longo", ficheiro);
    const int descritor = open("longo", O_RDONLY);
    constexpr long long MAIOR_INT = 2147483647;
    EXPECT_EQ(contar_linha(descritor, 0, MAIOR_INT, 5000), MAIOR_INT + 5000);
    // Starting at offset 10 leaves 4990 of the 5000 newlines to count; the three letters after
    // them add none.
    EXPECT_EQ(contar_linha(descritor, 10, MAIOR_INT, 5003), MAIOR_INT + 4990);
    close(descritor);
}

// One call of ler_texto: the file's bytes, the most bytes it may take, whether it succeeds, the
// text it stores and what stays unread. The last two are not checked when lido is false. bytes is
// a std::string so that it can hold a NUL.
struct CasoTexto {
    std::string bytes;
    int largura;
    bool lido;
    const char* texto;
    const char* resto;
};

class LerTexto : public testing::TestWithParam<CasoTexto> {};

// A text is the same whether it lies whole in the block or a refill cuts it, at any block size.
TEST_P(LerTexto, TakesUpToTheStopOrTheWidthAtAnyBlockSize) {
    const CasoTexto& caso = GetParam();
    apoio::PastaTemporaria pasta;
    apoio::escrever_ficheiro("texto", caso.bytes);
    for (const int capacidade : {1, 2, 3, 5, 8, 64}) {
        const int descritor = open("texto", O_RDONLY);
        ASSERT_GE(descritor, 0);
        char bloco[64];
        LeitorBlocos leitor(descritor, bloco, capacidade,
                            static_cast<long long>(caso.bytes.size()));
        // Room for the widest case, 10 bytes, and the terminating NUL.
        char destino[16];
        // With the buffer full of 'x', a missing terminator shows as extra letters in the
        // comparison below.
        memset(destino, 'x', sizeof destino);
        const bool lido = leitor.ler_texto(',', destino, caso.largura);
        std::string resto;
        // Whatever ler_texto left is drained here, which shows that the stop character is not
        // consumed.
        for (int c = leitor.tomar(); c != EOF; c = leitor.tomar()) {
            resto.push_back(static_cast<char>(c));
        }
        if (caso.lido) {
            EXPECT_TRUE(lido) << capacidade;
            EXPECT_STREQ(destino, caso.texto) << capacidade;
            EXPECT_EQ(resto, caso.resto) << capacidade;
        } else {
            EXPECT_FALSE(lido) << capacidade;
        }
        close(descritor);
    }
}

// The stop stays unread: "Rosa,sp" leaves ",sp". A width of 3 cuts "abcdefgh," to "abc" and leaves
// "defgh,", and the end of the file ends a text as the stop does. An empty text is refused, and so
// is one with a NUL, first or later. Those two cases give their length because a string built from
// a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(Textos, LerTexto,
                         testing::Values(CasoTexto{"Rosa,sp", 10, true, "Rosa", ",sp"},
                                         CasoTexto{"Rosa", 10, true, "Rosa", ""},
                                         CasoTexto{" a b\n,", 10, true, " a b\n", ","},
                                         CasoTexto{"abcdefgh,", 3, true, "abc", "defgh,"},
                                         CasoTexto{"abc,", 3, true, "abc", ","},
                                         CasoTexto{",x", 10, false, "", ""},
                                         CasoTexto{"", 10, false, "", ""},
                                         CasoTexto{std::string("a\0b,", 4), 10, false, "", ""},
                                         CasoTexto{std::string("\0b,", 3), 10, false, "", ""}));

// The six kinds of white space fill offsets 0 to 5. Skipping stops at the 7 without taking it, so
// the position is 6 and the next tomar returns it; the second skip meets nothing but white space
// and returns false at the end.
TEST(LeitorBlocos, SkipsWhiteSpaceToTheNextRecordOrTheEnd) {
    apoio::PastaTemporaria pasta;
    const std::string espacos = " \t\r\n\v\f7\n \n";
    apoio::escrever_ficheiro("espacos", espacos);
    for (const int capacidade : {1, 3, 64}) {
        const int descritor = open("espacos", O_RDONLY);
        char bloco[64];
        LeitorBlocos leitor(descritor, bloco, capacidade, static_cast<long long>(espacos.size()));
        EXPECT_TRUE(leitor.saltar_espacos()) << capacidade;
        EXPECT_EQ(leitor.posicao(), 6) << capacidade;
        EXPECT_EQ(leitor.tomar(), '7') << capacidade;
        EXPECT_FALSE(leitor.saltar_espacos()) << capacidade;
        close(descritor);
    }
}

} // namespace
