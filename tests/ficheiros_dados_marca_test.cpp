// Loading files cut short and files that begin with a UTF-8 byte-order mark: every truncation of
// a valid file, with and without a mark, and a marked file kept as it is until its table changes.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/registos_csv.hpp"
#include "ficheiros_dados_test.hpp"
#include "tabelas.hpp"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

// Every prefix of a valid file loads without a crash, takes the records that lie whole before
// the cut, and warns, naming the line, and keeps a copy of the whole file exactly when something
// but white space was left unread. Each task line ends in a one-digit flag, so a record is whole
// once its flag is in the prefix. Before the file's text may stand a byte-order mark: a prefix
// that cuts it short holds no mark but bytes that no record begins with.
void FicheirosDados::carregar_cada_prefixo(const std::string& marca) {
    const std::string texto = apoio::exemplo("tarefas.csv");
    const std::string completo = marca + texto;
    const std::string registos[] = {"tarefa 1|Regar plantas|15|1\n",
                                    "tarefa 2|Adubar a roseira|120|0\n"};
    for (size_t tamanho = 0; tamanho <= completo.size(); ++tamanho) {
        const std::string parte = completo.substr(0, tamanho);
        escrever("", "", parte);
        std::remove("data/tarefas.csv.bak");
        const std::string saida = carregar().saida;
        // The bytes the records are read from: those after the mark, once it is whole.
        const size_t saltados = tamanho >= marca.size() ? marca.size() : 0;
        const std::string lido = parte.substr(saltados);
        std::string esperado;
        size_t fim_do_ultimo = 0;
        size_t linha = 0;
        for (size_t quebra = texto.find('\n'); quebra != std::string::npos;
             quebra = texto.find('\n', quebra + 1)) {
            if (quebra <= lido.size()) {
                esperado += registos[linha++];
                fim_do_ultimo = quebra;
            }
        }
        const size_t resto = lido.find_first_not_of(" \n", fim_do_ultimo);
        const bool sobra = resto != std::string::npos;
        EXPECT_EQ(descrever_tabelas(), esperado) << '"' << parte << '"';
        const std::string aviso =
            sobra ? "Aviso: data/tarefas.csv: a linha " +
                        std::to_string(1 + std::count(lido.begin(),
                                                      lido.begin() + static_cast<long>(resto),
                                                      '\n')) +
                        " não pôde ser lida"
                  : "Aviso: data/tarefas.csv: a linha";
        EXPECT_EQ(saida.find(aviso) != std::string::npos, sobra) << '"' << parte << '"';
        EXPECT_EQ(apoio::existe("data/tarefas.csv.bak"), sobra) << '"' << parte << '"';
        EXPECT_EQ(apoio::ler_ficheiro("data/tarefas.csv.bak"), sobra ? parte : "")
            << '"' << parte << '"';
    }
}

namespace {

// The UTF-8 byte-order mark that a spreadsheet puts before a "CSV UTF-8" file's text.
constexpr char MARCA[] = "\xEF\xBB\xBF";

TEST_F(FicheirosDados, EveryTruncationOfAValidFileLoadsItsWholeRecords) {
    carregar_cada_prefixo("");
}

TEST_F(FicheirosDados, EveryTruncationOfAValidFileAfterAByteOrderMarkLoadsItsWholeRecords) {
    carregar_cada_prefixo(MARCA);
}

// A file saved as "CSV UTF-8" begins with a byte-order mark. Its bytes after the mark are what a
// save compares with: a file whose table is unchanged is left alone, mark and all, and one whose
// table changed is written without the mark.
TEST_F(FicheirosDados, AMarkedFileIsKeptUntilItsTableChangesThenWrittenWithoutTheMark) {
    escrever(MARCA + apoio::exemplo("plantas.csv"), MARCA + apoio::exemplo("regas.csv"),
             MARCA + apoio::exemplo("tarefas.csv"));
    EXPECT_EQ(carregar(), apoio::sucesso(apoio::carregamento()));
    esvaziar();
    preencher_exemplo();
    const std::string exemplo = descrever_tabelas();
    carregar();
    EXPECT_EQ(descrever_tabelas(), exemplo);
    const ino_t inodes[] = {inode_de(PLANTAS), inode_de(REGAS), inode_de(TAREFAS)};
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(inode_de(PLANTAS), inodes[0]);
    EXPECT_EQ(inode_de(REGAS), inodes[1]);
    EXPECT_EQ(inode_de(TAREFAS), inodes[2]);
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), MARCA + apoio::exemplo("tarefas.csv"));

    apoio::capturar_saida([] { criar_tarefa("Podar", 130); });
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv") + "3,Podar,130,0\n");
    EXPECT_NE(inode_de(TAREFAS), inodes[2]);
    EXPECT_EQ(inode_de(PLANTAS), inodes[0]);
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), MARCA + apoio::exemplo("plantas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), MARCA + apoio::exemplo("regas.csv"));
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv ");
}

TEST_F(FicheirosDados, AFileThatIsOnlyAMarkIsAnEmptyTableLeftAsItIs) {
    escrever(MARCA, MARCA, MARCA);
    EXPECT_EQ(carregar().saida,
              "Plantas carregadas: 0\nRegas carregadas: 0\nTarefas carregadas: 0\n");
    const ino_t plantas = inode_de(PLANTAS);
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(inode_de(PLANTAS), plantas);
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), MARCA);
}

// A mark before a file far larger than its buffer: the records are read across many blocks, and
// the line of the one that cannot be read is counted from the first.
TEST_F(FicheirosDados, AMarkedFileLargerThanItsBufferLoadsWholeRecordsAndCountsItsLines) {
    std::string plantas = MARCA;
    std::string guardadas;
    for (int id = 1; id <= MAX_PLANTAS; ++id) {
        const std::string linha = std::to_string(id) + ",Planta,Especie,10/05/2026,3,100\n";
        plantas += std::string(600, '\n') + linha;
        guardadas += linha;
    }
    // The plants' buffer holds a full table: at most MAX_PLANTAS lines of the longest width.
    ASSERT_GT(plantas.size(), static_cast<size_t>(2 * MAX_PLANTAS * LARGURA_MAXIMA_LINHA));
    plantas += "mau\n";
    const auto linhas = std::count(plantas.begin(), plantas.end(), '\n');
    escrever(plantas, "", "");
    EXPECT_EQ(carregar().saida,
              "Aviso: data/plantas.csv: a linha " + std::to_string(linhas) +
                  " não pôde ser lida; o resto do ficheiro não foi carregado.\n"
                  "Aviso: cópia do ficheiro original guardada em data/plantas.csv.bak\n"
                  "Plantas carregadas: 100\nRegas carregadas: 0\nTarefas carregadas: 0\n");
    EXPECT_EQ(apoio::ler_ficheiro("data/plantas.csv.bak"), plantas);
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), guardadas);
}

} // namespace
