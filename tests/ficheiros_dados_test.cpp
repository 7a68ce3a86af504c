// Loading the data files: every record replayed through its registry, the file read as a stream
// of records, a record that cannot be read or is refused warned about and the file copied first,
// the copies' names and bits, and a file that cannot be read or copied stopping the load.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros_dados_test.hpp"
#include "tabelas.hpp"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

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

// The widest line a data file holds with no byte to spare (no leading zero, no blank): every
// field at its widest, the stored identifiers and flags included. It is exactly its file's line
// width, of which every buffer is made, and it loads; one byte more in a text does not. A
// watering's plant must exist.
TEST_F(FicheirosDados, TheWidestLineOfEachFileIsItsWidthAndLoads) {
    const std::string n = std::to_string(INT_MIN);
    const std::string nome(sizeof(Planta::nome) - 1, 'n');
    const std::string especie(sizeof(Planta::especie) - 1, 'e');
    const std::string data(sizeof(Planta::data_plantio) - 1, 'd');
    const std::string descricao(sizeof(Tarefa::descricao) - 1, 't');
    struct Caso {
        int ficheiro; // 0 the plants, 1 the waterings, 2 the tasks
        std::string linha;
        std::string mais_larga; // the same line with one byte more in a text, or none
    };
    const Caso casos[] = {
        {0, n + "," + nome + "," + especie + "," + data + "," + n + "," + n + "\n",
         n + "," + nome + "n," + especie + "," + data + "," + n + "," + n + "\n"},
        {1, n + "," + n + "," + n + "," + n + "\n", ""},
        {2, n + "," + descricao + "," + n + "," + n + "\n",
         n + "," + descricao + "t," + n + "," + n + "\n"},
    };
    const char* const caminhos[] = {PLANTAS, REGAS, TAREFAS};
    const char* const contagens[] = {
        "Plantas carregadas: ", "Regas carregadas: ", "Tarefas carregadas: "};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.linha);
        EXPECT_EQ(caso.linha.size(), static_cast<size_t>(largura_da_linha(caso.ficheiro)));
        const std::string planta = caso.ficheiro == 1 ? n + ",P,E,D,1,1\n" : "";
        escrever(planta, "", "");
        apoio::escrever_ficheiro(caminhos[caso.ficheiro], caso.linha);
        const std::string saida = carregar().saida;
        EXPECT_EQ(saida.find("Aviso"), std::string::npos) << saida;
        EXPECT_NE(saida.find(std::string(contagens[caso.ficheiro]) + "1\n"), std::string::npos)
            << saida;
        if (!caso.mais_larga.empty()) {
            apoio::escrever_ficheiro(caminhos[caso.ficheiro], caso.mais_larga);
            EXPECT_NE(carregar().saida.find("a linha 1 não pôde ser lida"), std::string::npos);
        }
        for (const auto& [nome_ficheiro, bytes] : apoio::conteudo_da_pasta("data")) {
            std::remove(("data/" + nome_ficheiro).c_str());
        }
    }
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

} // namespace
