// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros_dados.hpp"

#include "apoio.hpp"
#include "pasta_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "registos_csv.hpp"
#include "tabelas.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const char* const PLANTAS = "data/plantas.csv";
const char* const REGAS = "data/regas.csv";
const char* const TAREFAS = "data/tarefas.csv";
// The UTF-8 byte-order mark that a spreadsheet puts before a "CSV UTF-8" file's text.
constexpr char MARCA[] = "\xEF\xBB\xBF";

class FicheirosDados : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory("data");
        esvaziar();
    }

    // A save locks the folders it writes into: each test's are its own.
    void TearDown() override {
        fechar_pasta_dados();
    }

    static void esvaziar() {
        inicializar_plantas();
        inicializar_regas();
        inicializar_tarefas();
    }

    // Loads into empty tables: what the loader printed and returned.
    static apoio::Capturada carregar() {
        esvaziar();
        return apoio::capturar(carregar_dados);
    }

    static apoio::Capturada guardar() {
        return apoio::capturar(guardar_dados);
    }

    static void escrever(const std::string& plantas, const std::string& regas,
                         const std::string& tarefas) {
        apoio::escrever_ficheiro(PLANTAS, plantas);
        apoio::escrever_ficheiro(REGAS, regas);
        apoio::escrever_ficheiro(TAREFAS, tarefas);
    }

    // The names in data/, sorted, so that a file left behind shows.
    static std::string ficheiros_na_pasta() {
        std::string nomes;
        for (const auto& [nome, bytes] : apoio::conteudo_da_pasta("data")) {
            nomes += nome + " ";
        }
        return nomes;
    }

    // The example data set of exemplos/tudo_regado, built through the registries.
    static void preencher_exemplo() {
        apoio::capturar_saida([] {
            adicionar_planta(1, "Rosa", "Rosa sp", "10/05/2026", 3, 100);
            adicionar_planta(2, "Manjericão", "Ocimum basilicum", "10/05/2026", 7, 100);
            registrar_rega(1, 100, 500);
            registrar_rega(2, 100, 250);
            criar_tarefa("Regar plantas", 15);
            criar_tarefa("Adubar a roseira", 120);
            concluir_tarefa(1);
        });
    }

    static void carregar_cada_prefixo(const std::string& marca);

    apoio::PastaTemporaria pasta_;
};

TEST_F(FicheirosDados, SavesTheTablesByTheTemplates) {
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::sucesso("Dados guardados com sucesso!\n"));
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), apoio::exemplo("regas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv ");
}

TEST_F(FicheirosDados, LoadingReplaysEveryRecordThroughItsRegistry) {
    apoio::escrever_exemplo("data");
    EXPECT_EQ(carregar(), apoio::sucesso("Plantas carregadas: 2\n"
                                         "Rega registada com sucesso!\n"
                                         "Rega registada com sucesso!\n"
                                         "Regas carregadas: 2\n"
                                         "Tarefa criada com sucesso!\n"
                                         "Tarefa \"Regar plantas\" concluída com sucesso!\n"
                                         "Tarefa criada com sucesso!\n"
                                         "Tarefas carregadas: 2\n"));
    esvaziar();
    preencher_exemplo();
    const std::string esperado = descrever_tabelas();
    carregar();
    EXPECT_EQ(descrever_tabelas(), esperado);
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv ");
}

TEST_F(FicheirosDados, SavingRightAfterLoadingRewritesTheFilesByteForByte) {
    apoio::escrever_exemplo("data");
    carregar();
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), apoio::exemplo("regas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
}

TEST_F(FicheirosDados, PlantsAreSavedInTableOrder) {
    apoio::capturar_saida([] {
        adicionar_planta(42, "Orquidea", "Orchidaceae", "10/05/2026", 5, 100);
        adicionar_planta(7, "Cacto", "Cactaceae", "01/01/2026", 30, -4);
    });
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), "42,Orquidea,Orchidaceae,10/05/2026,5,100\n"
                                            "7,Cacto,Cactaceae,01/01/2026,30,-4\n");
}

TEST_F(FicheirosDados, EmptyTablesGiveEmptyFilesThatLoadAsZero) {
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), "");
    EXPECT_TRUE(apoio::existe(REGAS));
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), "");
    EXPECT_EQ(carregar().saida,
              "Plantas carregadas: 0\nRegas carregadas: 0\nTarefas carregadas: 0\n");
}

TEST_F(FicheirosDados, AMissingFileIsReportedAndLeftAbsent) {
    apoio::escrever_ficheiro(PLANTAS, apoio::exemplo("plantas.csv"));
    apoio::escrever_ficheiro(TAREFAS, "1,Podar,3,0\n");
    EXPECT_EQ(carregar().saida, "Plantas carregadas: 2\n"
                                "Ficheiro data/regas.csv não encontrado. A criar novo...\n"
                                "Tarefa criada com sucesso!\n"
                                "Tarefas carregadas: 1\n");
    EXPECT_FALSE(apoio::existe(REGAS));
    EXPECT_EQ(get_total_plantas(), 2);
}

TEST_F(FicheirosDados, AMissingFileLeavesItsTableAsItWas) {
    apoio::capturar_saida([] { criar_tarefa("Antes", 1); });
    apoio::capturar_saida([] { carregar_dados(); });
    EXPECT_EQ(get_total_tarefas(), 1);
}

TEST_F(FicheirosDados, ReadsTheFileAsAStreamOfRecords) {
    struct Caso {
        const char* nome;
        const char* plantas;
        const char* esperado;
    };
    for (const Caso& caso : {
             Caso{"last line without a line feed", "1,Rosa,Rosa sp,10/05/2026,3,100",
                  "planta 1|Rosa|Rosa sp|10/05/2026|3|100\n"},
             Caso{"blank lines and CR LF", "\n\n1,Rosa,R,d,3,100\r\n\r\n\n2,Cacto,C,d,4,90\r\n",
                  "planta 1|Rosa|R|d|3|100\nplanta 2|Cacto|C|d|4|90\n"},
             Caso{"blanks before numbers", "  1,Rosa,R,d, 3,\t+100\n", "planta 1|Rosa|R|d|3|100\n"},
             Caso{"a blank after a comma opens a text", "1, Rosa,R ,d,3,100\n",
                  "planta 1| Rosa|R |d|3|100\n"},
             Caso{"two records on one line", "1,Rosa,R,d,3,100 2,Cacto,C,d,4,90",
                  "planta 1|Rosa|R|d|3|100\nplanta 2|Cacto|C|d|4|90\n"},
             Caso{"line breaks inside a text", "1,Rosa\nvermelha,R,d,3,100\n",
                  "planta 1|Rosa\nvermelha|R|d|3|100\n"},
             Caso{"texts at their widths",
                  "1,NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN,"
                  "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE,1234567890,3,100\n",
                  "planta 1|NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN|"
                  "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE|1234567890|3|100\n"},
         }) {
        escrever(caso.plantas, "", "");
        carregar();
        EXPECT_EQ(descrever_tabelas(), caso.esperado) << caso.nome;
        EXPECT_FALSE(apoio::existe("data/plantas.csv.bak")) << caso.nome;
    }
}

TEST_F(FicheirosDados, ARecordThatCannotBeReadEndsTheFileWithAWarningAndACopy) {
    struct Caso {
        const char* nome;
        std::string plantas;
        int linha;
        int carregadas;
    };
    for (const Caso& caso : {
             Caso{"a header line", "id,nome,especie,data,intervalo,ultima\n1,Rosa,R,d,3,100\n", 1,
                  0},
             Caso{"a blank before a comma", "1,Rosa,R,d,3,100\n2 ,Cacto,C,d,4,90\n", 2, 1},
             Caso{"an empty text", "1,Rosa,R,d,3,100\n\n\n2,,C,d,4,90\n", 4, 1},
             Caso{"a name of 50 bytes",
                  "1,Rosa,R,d,3,100\n"
                  "2,NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN,C,d,4,90\n",
                  2, 1},
             Caso{"a date of 11 bytes", "1,Rosa,R,d,3,100\n2,Cacto,C,10/05/20260,4,90\n", 2, 1},
             Caso{"a comma inside a text", "1,Rosa,R,d,3,100\n2,Cacto,grande,C,d,4,90\n", 2, 1},
             Caso{"a missing field", "1,Rosa,R,d,3,100\n2,Cacto,C,d,4\n", 2, 1},
             Caso{"a number beyond 32 bits", "1,Rosa,R,d,3,100\n2,Cacto,C,d,4,2147483648\n", 2, 1},
             Caso{"a line break inside an earlier text", "1,Rosa\n\nR,E,d,3,100\n\n2;x\n", 5, 1},
             Caso{"junk after the last number", "1,Rosa,R,d,3,100;\n", 1, 1},
             Caso{"a NUL byte inside a name", "1,Rosa,R,d,3,100\n2,Ro\0sa,R,d,3,9\n"s, 2, 1},
             Caso{"a NUL byte opening a species", "1,Rosa,\0R,d,3,100\n"s, 1, 0},
             Caso{"a NUL byte ending a date", "\n\n1,Rosa,R,d\0,3,100\n"s, 3, 0},
         }) {
        escrever(caso.plantas, "", "");
        std::remove("data/plantas.csv.bak");
        const int carregadas = caso.carregadas;
        EXPECT_EQ(carregar().saida,
                  "Aviso: data/plantas.csv: a linha " + std::to_string(caso.linha) +
                      " não pôde ser lida; o resto do ficheiro não foi carregado.\n"
                      "Aviso: cópia do ficheiro original guardada em "
                      "data/plantas.csv.bak\n"
                      "Plantas carregadas: " +
                      std::to_string(carregadas) + "\nRegas carregadas: 0\nTarefas carregadas: 0\n")
            << caso.nome;
        EXPECT_EQ(get_total_plantas(), carregadas) << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro("data/plantas.csv.bak"), caso.plantas) << caso.nome;
    }
}

// A hand-edited file may be far larger than any table: it is read in blocks, and a record, a
// text or a number that straddles two blocks reads as if the file were one piece.
TEST_F(FicheirosDados, AHandEditedFileOfTensOfMegabytesLoadsInFull) {
    const char espacos[] = {' ', '\n', '\t', '\r', '\n'};
    std::string plantas;
    std::string regas;
    for (int id = 1; id <= MAX_PLANTAS; ++id) {
        plantas.append(static_cast<size_t>(id * 997 % 3000), espacos[id % 5]);
        plantas += std::to_string(id) + ",Planta " +
                   std::string(static_cast<size_t>(id % 40), 'n') + ",Especie " +
                   std::to_string(id) + ",10/05/2026," + std::to_string(id % 9) + "," +
                   std::to_string(90 + id % 10) + "\n";
    }
    for (int i = 1; i <= MAX_REGAS; ++i) {
        regas.append(60000, i % 2 == 0 ? '\n' : ' ');
        const std::string zeros(i == 250 ? 100000 : 0, '0');
        regas += std::to_string(i) + "," + std::to_string((i - 1) % MAX_PLANTAS + 1) + "," +
                 std::to_string(100 + i) + "," + zeros + std::to_string(i * 3) + "\n";
    }
    escrever(plantas, regas, "1,Podar,3,1\n");
    ASSERT_GT(regas.size(), 30000000u);

    const std::string saida = carregar().saida;
    EXPECT_EQ(saida.find("Aviso"), std::string::npos);
    EXPECT_NE(saida.find("Plantas carregadas: 100\n"), std::string::npos);
    EXPECT_NE(saida.find("Regas carregadas: 500\n"), std::string::npos);
    const std::string carregado = descrever_tabelas();

    esvaziar();
    apoio::capturar_saida([] {
        for (int id = 1; id <= MAX_PLANTAS; ++id) {
            adicionar_planta(
                id, ("Planta " + std::string(static_cast<size_t>(id % 40), 'n')).c_str(),
                ("Especie " + std::to_string(id)).c_str(), "10/05/2026", id % 9, 90 + id % 10);
        }
        for (int i = 1; i <= MAX_REGAS; ++i) {
            registrar_rega((i - 1) % MAX_PLANTAS + 1, 100 + i, i * 3);
        }
        criar_tarefa("Podar", 3);
        concluir_tarefa(1);
    });
    EXPECT_EQ(carregado, descrever_tabelas());
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv ");
}

TEST_F(FicheirosDados, OnlyWhiteSpaceLeftAtTheEndIsNoWarning) {
    escrever("1,Rosa,R,d,3,100\n \t\r\n\v\f\n", "1,1,100,5\n\n", "");
    EXPECT_EQ(carregar().saida, "Plantas carregadas: 1\nRega registada com sucesso!\n"
                                "Regas carregadas: 1\nTarefas carregadas: 0\n");
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv ");
}

TEST_F(FicheirosDados, ARecordCutShortByTheEndOfTheFileIsWarnedAbout) {
    escrever("", "1,1,100,5\n\n2,1,", "");
    apoio::capturar_saida([] { adicionar_planta(1, "Rosa", "R", "d", 3, 100); });
    EXPECT_EQ(carregar().saida,
              "Plantas carregadas: 0\n"
              "Erro: planta com ID 1 não encontrada\n"
              "Aviso: data/regas.csv: a linha 3 não pôde ser lida; o resto do ficheiro não foi "
              "carregado.\n"
              "Aviso: cópia do ficheiro original guardada em data/regas.csv.bak\n"
              "Regas carregadas: 0\nTarefas carregadas: 0\n");
}

TEST_F(FicheirosDados, RefusedRecordsAreSkippedAndTheFileIsCopied) {
    escrever("1,Rosa,R,d,3,95\n1,Outra,O,d,2,100\n2,Cacto,C,d,4,90\n",
             "1,9,100,500\n7,1,105,250\n8,1,100,300\n", "");
    EXPECT_EQ(carregar().saida,
              "Erro: já existe uma planta com o ID 1\n"
              "Aviso: cópia do ficheiro original guardada em data/plantas.csv.bak\n"
              "Plantas carregadas: 2\n"
              "Erro: planta com ID 9 não encontrada\n"
              "Rega registada com sucesso!\n"
              "Rega registada com sucesso!\n"
              "Aviso: cópia do ficheiro original guardada em data/regas.csv.bak\n"
              "Regas carregadas: 2\n"
              "Tarefas carregadas: 0\n");
    EXPECT_EQ(descrever_tabelas(), "planta 1|Rosa|R|d|3|100\nplanta 2|Cacto|C|d|4|90\n"
                                   "rega 1|1|105|250\nrega 2|1|100|300\n");
    EXPECT_EQ(apoio::ler_ficheiro("data/regas.csv.bak"), "1,9,100,500\n7,1,105,250\n8,1,100,300\n");
    EXPECT_EQ(ficheiros_na_pasta(),
              "plantas.csv plantas.csv.bak regas.csv regas.csv.bak tarefas.csv ");
}

TEST_F(FicheirosDados, TheLastWateringInFileOrderSetsTheLastWateringDay) {
    struct Caso {
        const char* regas;
        int ultima_rega;
    };
    for (const Caso& caso :
         {Caso{"1,1,100,5\n2,1,105,5\n", 105}, Caso{"1,1,105,5\n2,1,100,5\n", 100}, Caso{"", 95}}) {
        escrever("1,Rosa,R,d,3,95\n", caso.regas, "");
        carregar();
        Planta p{};
        ASSERT_EQ(obter_planta(1, &p), 1);
        EXPECT_EQ(p.ultima_rega, caso.ultima_rega) << caso.regas;
    }
}

TEST_F(FicheirosDados, AFileBeyondTheCapacityLoadsUpToIt) {
    std::string plantas;
    for (int id = 1; id <= MAX_PLANTAS + 1; ++id) {
        plantas += std::to_string(id) + ",Planta,Especie,10/05/2026,3,100\n";
    }
    escrever(plantas, "", "");
    EXPECT_EQ(carregar().saida,
              "Erro: limite máximo de plantas atingido (100)\n"
              "Aviso: cópia do ficheiro original guardada em data/plantas.csv.bak\n"
              "Plantas carregadas: 100\nRegas carregadas: 0\n"
              "Tarefas carregadas: 0\n");
}

TEST_F(FicheirosDados, OnlyAStoredFlagOfOneCompletesTheTaskJustCreated) {
    escrever("", "", "7,Podar,3,1\n8,Regar,4,0\n9,Adubar,5,2\n1,Mondar,6,-1\n5,Colher,7,1\n");
    EXPECT_EQ(carregar().saida, "Plantas carregadas: 0\nRegas carregadas: 0\n"
                                "Tarefa criada com sucesso!\n"
                                "Tarefa \"Podar\" concluída com sucesso!\n"
                                "Tarefa criada com sucesso!\n"
                                "Tarefa criada com sucesso!\n"
                                "Tarefa criada com sucesso!\n"
                                "Tarefa criada com sucesso!\n"
                                "Tarefa \"Colher\" concluída com sucesso!\n"
                                "Tarefas carregadas: 5\n");
    EXPECT_EQ(descrever_tabelas(), "tarefa 1|Podar|3|1\ntarefa 2|Regar|4|0\ntarefa 3|Adubar|5|0\n"
                                   "tarefa 4|Mondar|6|0\ntarefa 5|Colher|7|1\n");
}

TEST_F(FicheirosDados, AStoredIdentifierNeverPicksAnotherTask) {
    escrever("", "", "2,Regar plantas,15,1\n");
    EXPECT_EQ(carregar().saida, "Plantas carregadas: 0\nRegas carregadas: 0\n"
                                "Tarefa criada com sucesso!\n"
                                "Tarefa \"Regar plantas\" concluída com sucesso!\n"
                                "Tarefas carregadas: 1\n");
    EXPECT_EQ(descrever_tabelas(), "tarefa 1|Regar plantas|15|1\n");
}

TEST_F(FicheirosDados, ATaskRefusedForAFullListIsNotCompleted) {
    std::string tarefas;
    for (int id = 1; id <= MAX_TAREFAS; ++id) {
        tarefas += std::to_string(id) + ",Tarefa,1,0\n";
    }
    tarefas += "201,Extra,1,1\n";
    escrever("", "", tarefas);
    const std::string saida = carregar().saida;
    EXPECT_NE(saida.find("Erro: limite máximo de tarefas atingido (200)\n"
                         "Aviso: cópia do ficheiro original guardada em data/tarefas.csv.bak\n"
                         "Tarefas carregadas: 200\n"),
              std::string::npos);
    EXPECT_EQ(saida.find("concluída"), std::string::npos);
}

// Each copy may hold the only trace of records that a load dropped: none is ever replaced.
TEST_F(FicheirosDados, ACopyGoesToTheFirstFreeNumberedName) {
    struct Caso {
        const char* nome;
        std::vector<std::string> ocupados; // as apoio::ocupar_nome takes them
        const char* copia;
    };
    for (const Caso& caso : {
             Caso{"no copy yet", {}, "data/plantas.csv.bak"},
             Caso{"an older copy", {"plantas.csv.bak"}, "data/plantas.csv.bak.1"},
             Caso{"two older copies",
                  {"plantas.csv.bak", "plantas.csv.bak.1"},
                  "data/plantas.csv.bak.2"},
             Caso{"a gap is filled",
                  {"plantas.csv.bak", "plantas.csv.bak.2"},
                  "data/plantas.csv.bak.1"},
             Caso{"a directory and a dangling link take their names",
                  {"plantas.csv.bak/", "plantas.csv.bak.1@"},
                  "data/plantas.csv.bak.2"},
         }) {
        fs::remove_all("data");
        fs::create_directory("data");
        for (const std::string& ocupado : caso.ocupados) {
            apoio::ocupar_nome("data", ocupado);
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        escrever("cabecalho\n", "", "");
        EXPECT_NE(
            carregar().saida.find(std::string("Aviso: cópia do ficheiro original guardada em ") +
                                  caso.copia + "\nPlantas carregadas: 0\n"),
            std::string::npos)
            << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro(caso.copia), "cabecalho\n") << caso.nome;
        auto depois = apoio::conteudo_da_pasta("data");
        depois.erase(std::string(caso.copia).substr(5));
        for (const char* dados : {"plantas.csv", "regas.csv", "tarefas.csv"}) {
            depois.erase(dados);
        }
        EXPECT_EQ(depois, antes) << caso.nome;
    }
}

TEST_F(FicheirosDados, ACopyGetsThePermissionBitsOfItsFile) {
    escrever("cabecalho\n", "", "");
    ASSERT_EQ(chmod(PLANTAS, 0640), 0);
    carregar();
    struct stat estado {};
    ASSERT_EQ(stat("data/plantas.csv.bak", &estado), 0);
    EXPECT_EQ(estado.st_mode & 07777, 0640u);
}

TEST_F(FicheirosDados, ACopyIsMadeThoughSomethingBlocksItsTemporaryName) {
    fs::create_directories("data/plantas.csv.bak.tmp/ocupado");
    escrever("cabecalho\n", "", "");
    carregar();
    EXPECT_EQ(apoio::ler_ficheiro("data/plantas.csv.bak"), "cabecalho\n");
    EXPECT_EQ(ficheiros_na_pasta(),
              "plantas.csv plantas.csv.bak plantas.csv.bak.tmp plantas.csv.bak.tmp/ocupado "
              "regas.csv tarefas.csv ");
}

// Without its copy, a file that loaded short would be overwritten at the next save with the
// records before the stop: the program must end instead, loading no further file.
TEST_F(FicheirosDados, WhenNoCopyCanBeMadeTheLoadStopsBeforeTheCount) {
    escrever("1,Rosa,R,d,3,100\n", "1,1,100,5\nnao e uma rega\n", "1,Podar,3,0\n");
    std::vector<std::string> copias = {"data/regas.csv.bak"};
    for (int numero = 1; numero <= 999; ++numero) {
        copias.push_back("data/regas.csv.bak." + std::to_string(numero));
    }
    for (const std::string& copia : copias) {
        apoio::escrever_ficheiro(copia, "");
    }
    const auto antes = apoio::conteudo_da_pasta("data");
    EXPECT_EQ(carregar(),
              apoio::recusa(
                  "Plantas carregadas: 1\n"
                  "Rega registada com sucesso!\n"
                  "Aviso: data/regas.csv: a linha 2 não pôde ser lida; o resto do ficheiro não foi "
                  "carregado.\n"
                  "Erro ao criar a cópia data/regas.csv.bak\n"
                  "Erro: não há cópia de data/regas.csv; o programa termina sem o substituir.\n"));
    EXPECT_EQ(get_total_tarefas(), 0);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

TEST_F(FicheirosDados, AFileThatExistsButCannotBeReadStopsTheLoad) {
    struct Caso {
        const char* nome;
        void (*preparar)();
        const char* saida;
    };
    for (const Caso& caso : {
             Caso{"a directory in its place", [] { fs::create_directory(REGAS); },
                  "Plantas carregadas: 0\nErro: não foi possível ler data/regas.csv\n"},
             Caso{"a link to itself", [] { fs::create_symlink("regas.csv", REGAS); },
                  "Plantas carregadas: 0\nErro: não foi possível ler data/regas.csv\n"},
         }) {
        fs::remove_all("data");
        fs::create_directory("data");
        apoio::escrever_ficheiro(PLANTAS, "");
        apoio::escrever_ficheiro(TAREFAS, "1,Podar,3,0\n");
        caso.preparar();
        EXPECT_EQ(carregar(), apoio::recusa(caso.saida)) << caso.nome;
        EXPECT_EQ(get_total_tarefas(), 0) << caso.nome;
    }
}

TEST_F(FicheirosDados, WithoutADataDirectoryNothingIsWritten) {
    fs::remove_all("data");
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::recusa("Erro ao abrir data/plantas.csv para escrita\n"));
    EXPECT_FALSE(apoio::existe("data"));
}

TEST_F(FicheirosDados, AFailureBeforeTheRenamesReplacesNoFile) {
    escrever("", "", "");
    carregar();
    // A link into a folder that does not exist: its temporary file cannot be created.
    fs::remove(REGAS);
    fs::create_symlink("em_falta/regas.csv", REGAS);
    const auto antes = apoio::conteudo_da_pasta("data");
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::recusa("Erro ao abrir data/regas.csv para escrita\n"));
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// A folder in a data file's place is no file to write through: the save fails before any
// temporary file or rename, naming it. (A failed rename, and the order of the renames, are
// tried under strace in guarda_test.cpp.)
TEST_F(FicheirosDados, AFolderInADataFilesPlaceFailsTheSaveBeforeAnythingIsWritten) {
    escrever("", "", "");
    carregar();
    fs::remove(TAREFAS);
    fs::create_directories("data/tarefas.csv/ocupado");
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::recusa("Erro ao abrir data/tarefas.csv para escrita\n"));
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), "");
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), "");
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv tarefas.csv/ocupado ");
}

TEST_F(FicheirosDados, NothingAtATemporaryNameBlocksASave) {
    struct Caso {
        const char* nome;
        void (*preparar)();
        const char* deixado; // what must still be there after the save
    };
    const Caso casos[] = {
        Caso{"a file left by a run cut short",
             [] {
                 apoio::escrever_ficheiro("data/plantas.csv.tmp",
                                          "restos de uma execução interrompida");
             },
             ""},
        Caso{"a directory", [] { fs::create_directories("data/plantas.csv.tmp/x"); },
             "plantas.csv.tmp plantas.csv.tmp/x "},
        Caso{"a directory and a leftover file after it",
             [] {
                 fs::create_directory("data/regas.csv.tmp");
                 apoio::escrever_ficheiro("data/regas.csv.tmp.1", "restos");
             },
             "regas.csv.tmp "},
    };
    for (const Caso& caso : casos) {
        fs::remove_all("data");
        fs::create_directory("data");
        caso.preparar();
        esvaziar();
        preencher_exemplo();
        EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n") << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv")) << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro(REGAS), apoio::exemplo("regas.csv")) << caso.nome;
        std::string nomes = ficheiros_na_pasta();
        for (const char* dados : {"plantas.csv ", "regas.csv ", "tarefas.csv "}) {
            nomes.erase(nomes.find(dados), strlen(dados));
        }
        EXPECT_EQ(nomes, caso.deixado) << caso.nome;
    }
}

ino_t inode_de(const char* caminho) {
    struct stat estado {};
    return stat(caminho, &estado) == 0 ? estado.st_ino : 0;
}

// What a save knows of a file holds only while the path names the same, unchanged file. A file
// that another program changed since holds what may exist nowhere else: it is copied before it
// is replaced; a deleted one is simply written again.
TEST_F(FicheirosDados, AFileChangedSinceItWasLastSeenIsCopiedAndWrittenAgain) {
    struct Caso {
        const char* nome;
        void (*mudar)();
        bool copiado;
    };
    const Caso casos[] = {
        Caso{"deleted", [] { std::remove(TAREFAS); }, false},
        Caso{"edited to another size", [] { apoio::escrever_ficheiro(TAREFAS, "9,X,1,0\n"); },
             true},
        Caso{"edited in place to the same size",
             [] {
                 std::string outro = apoio::exemplo("tarefas.csv");
                 outro[2] = 'C';
                 apoio::escrever_ficheiro(TAREFAS, outro);
                 const timespec ontem[2] = {{0, UTIME_OMIT}, {time(nullptr) - 86400, 0}};
                 utimensat(AT_FDCWD, TAREFAS, ontem, 0);
             },
             true},
        Caso{"replaced by a file of the same bytes",
             [] {
                 apoio::escrever_ficheiro("data/outro", apoio::exemplo("tarefas.csv"));
                 std::rename("data/outro", TAREFAS);
             },
             true},
    };
    for (const Caso& caso : casos) {
        fs::remove_all("data");
        fs::create_directory("data");
        apoio::escrever_exemplo("data");
        carregar();
        const ino_t plantas = inode_de(PLANTAS);
        caso.mudar();
        const std::string mudado = apoio::ler_ficheiro(TAREFAS);
        const ino_t tarefas = inode_de(TAREFAS);
        EXPECT_EQ(guardar().saida,
                  std::string(caso.copiado ? "Aviso: data/tarefas.csv foi alterado por outro "
                                             "programa; cópia guardada em data/tarefas.csv.bak\n"
                                           : "") +
                      "Dados guardados com sucesso!\n")
            << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv")) << caso.nome;
        EXPECT_EQ(apoio::existe("data/tarefas.csv.bak"), caso.copiado) << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro("data/tarefas.csv.bak"), caso.copiado ? mudado : "")
            << caso.nome;
        EXPECT_NE(inode_de(TAREFAS), tarefas) << caso.nome;
        EXPECT_EQ(inode_de(PLANTAS), plantas) << caso.nome;
    }
}

TEST_F(FicheirosDados, ASaveThatChangesNothingWritesNothing) {
    apoio::escrever_exemplo("data");
    carregar();
    const auto antes = apoio::conteudo_da_pasta("data");
    const ino_t inodes[] = {inode_de(PLANTAS), inode_de(REGAS), inode_de(TAREFAS)};
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(inode_de(PLANTAS), inodes[0]);
    EXPECT_EQ(inode_de(REGAS), inodes[1]);
    EXPECT_EQ(inode_de(TAREFAS), inodes[2]);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// A failed save may have left its new bytes in a file's buffer: the next one must write them.
TEST_F(FicheirosDados, AfterAFailedSaveTheNextOneWritesEveryChange) {
    apoio::escrever_exemplo("data");
    carregar();
    apoio::capturar_saida([] { adicionar_planta(3, "Salsa", "P", "01/01/2026", 2, 100); });
    fs::remove(TAREFAS);
    fs::create_directories("data/tarefas.csv/ocupado");
    EXPECT_EQ(guardar().saida, "Erro ao abrir data/tarefas.csv para escrita\n");
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv"));
    fs::remove_all(TAREFAS);
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS),
              apoio::exemplo("plantas.csv") + "3,Salsa,P,01/01/2026,2,100\n");
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
}

TEST_F(FicheirosDados, ANewFileHasTheModeOfAPlainCreate) {
    for (const mode_t mascara : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            std::remove(caminho);
        }
        const mode_t anterior = umask(mascara);
        guardar();
        umask(anterior);
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            struct stat estado {};
            ASSERT_EQ(stat(caminho, &estado), 0);
            EXPECT_EQ(estado.st_mode & 0777, 0666 & ~mascara) << caminho;
        }
    }
}

TEST_F(FicheirosDados, AReplacedFileKeepsItsPermissionBits) {
    for (const mode_t modo : {mode_t{0600}, mode_t{0640}, mode_t{0444}, mode_t{0664}}) {
        escrever("", "", "");
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            ASSERT_EQ(chmod(caminho, modo), 0);
        }
        carregar();
        preencher_exemplo();
        EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            struct stat estado {};
            ASSERT_EQ(stat(caminho, &estado), 0);
            EXPECT_EQ(estado.st_mode & 07777, modo) << caminho;
        }
        EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
        esvaziar();
    }
}

TEST_F(FicheirosDados, AReplacedFileKeepsItsOwnerWhereTheProcessMaySetIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only a privileged process can give a file to another owner";
    }
    escrever("", "", "");
    ASSERT_EQ(chown(PLANTAS, 4321, 8765), 0);
    carregar();
    preencher_exemplo();
    guardar();
    struct stat estado {};
    ASSERT_EQ(stat(PLANTAS, &estado), 0);
    EXPECT_EQ(estado.st_uid, 4321u);
    EXPECT_EQ(estado.st_gid, 8765u);
}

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
        plantas += std::string(300, '\n') + linha;
        guardadas += linha;
    }
    ASSERT_GT(plantas.size(), static_cast<size_t>(2 * BYTES_PLANTAS));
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
