// The program among other programs, where a recorded case cannot set it up: a hard link between
// two data files, a file changed while the program waits at the menu, a shared folder that two
// working folders link into.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "sessao.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::EM_MEMORIA;
using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::GUARDADO;
using apoio::MENU;
using apoio::NAO_GUARDADO;
using apoio::NOVA_TAREFA;
using apoio::PASTA_OCUPADA;
using apoio::SAIDA;

using Partilha = apoio::ProgramaNoExemplo;

// Two data paths that are one file would have the save of one table replace the other's records
// (a link between them is a recorded case; git keeps no hard links).
TEST_F(Partilha, TwoDataFilesHardLinkedTogetherAreRefusedBeforeAnythingIsRead) {
    struct Caso {
        const char* primeiro;
        const char* segundo;
    };
    for (const Caso& caso :
         {Caso{FICHEIRO_PLANTAS, FICHEIRO_REGAS}, Caso{FICHEIRO_PLANTAS, FICHEIRO_TAREFAS},
          Caso{FICHEIRO_REGAS, FICHEIRO_TAREFAS}}) {
        SCOPED_TRACE(std::string(caso.primeiro) + " = " + caso.segundo);
        recomecar();
        fs::remove(caso.segundo);
        fs::create_hard_link(caso.primeiro, caso.segundo);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n");
        EXPECT_EQ(execucao.saida, "Erro: " + std::string(caso.primeiro) + " e " + caso.segundo +
                                      " são o mesmo ficheiro.\n");
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// While the program waits at the menu another program replaces, extends or creates a data file:
// what it wrote is kept in a copy before even an option 8 that changed nothing replaces it.
TEST_F(Partilha, AFileAnotherProgramChangedWhileTheProgramWaitedIsCopiedBeforeItIsReplaced) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar; // before the program starts
        std::function<void()> mudar;    // while it waits at the menu
        const char* ficheiro;
        const char* copia;
        std::string alterado; // what the other program left there
        std::string gravado;  // what the save writes
    };
    const std::string alecrim = "3,Alecrim,Salvia rosmarinus,01/02/2026,10,90\n";
    const Caso casos[] = {
        {"replaced by an editor",
         {},
         [&] { apoio::substituir_como_editor(FICHEIRO_PLANTAS, alecrim); },
         FICHEIRO_PLANTAS,
         "data/plantas.csv.bak",
         alecrim,
         apoio::exemplo("plantas.csv")},
        {"appended to",
         {},
         [] { apoio::acrescentar(FICHEIRO_REGAS, "3,2,101,300\n"); },
         FICHEIRO_REGAS,
         "data/regas.csv.bak",
         apoio::exemplo("regas.csv") + "3,2,101,300\n",
         apoio::exemplo("regas.csv")},
        {"created where loading found none", [] { fs::remove(FICHEIRO_REGAS); },
         [] { apoio::escrever_ficheiro(FICHEIRO_REGAS, "1,1,90,100\n"); }, FICHEIRO_REGAS,
         "data/regas.csv.bak", "1,1,90,100\n", ""},
        {"with an older copy in place",
         [] { apoio::escrever_ficheiro("data/tarefas.csv.bak", "1,Antiga,1,0\n"); },
         [] { apoio::acrescentar(FICHEIRO_TAREFAS, "3,Podar as sebes,130,0\n"); }, FICHEIRO_TAREFAS,
         "data/tarefas.csv.bak.1", apoio::exemplo("tarefas.csv") + "3,Podar as sebes,130,0\n",
         apoio::exemplo("tarefas.csv")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.preparar) {
            caso.preparar();
        }
        auto esperado = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = conversar(pasta(), {{"Opcao: ", caso.mudar, "8\n"}});
        EXPECT_TRUE(
            apoio::termina_com(execucao.saida, std::string(MENU) + "Aviso: " + caso.ficheiro +
                                                   " foi alterado por outro programa; cópia "
                                                   "guardada em " +
                                                   caso.copia + "\n" + SAIDA))
            << execucao.saida;
        EXPECT_EQ(execucao.estado, 0);
        esperado[fs::path(caso.ficheiro).filename().string()] = caso.gravado;
        esperado[fs::path(caso.copia).filename().string()] = caso.alterado;
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
    }
}

// Without its copy, the other program's records would exist nowhere once replaced: the save
// fails before it replaces anything, and says so after the command and at option 8.
TEST_F(Partilha, WhenTheCopyOfAChangedFileCannotBeMadeTheSaveFailsAndReplacesNothing) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar; // in the test, before the program starts
        std::function<void()> limitar;  // in the program's process
    };
    const Caso casos[] = {
        {"every copy name is taken by a folder",
         [] {
             fs::create_directory("data/plantas.csv.bak");
             for (int n = 1; n < 1000; ++n) {
                 fs::create_directory("data/plantas.csv.bak." + std::to_string(n));
             }
         },
         {}},
        {"the disk takes no file that large", {}, [] { apoio::limitar_ficheiros_a(64, false); }},
    };
    const std::string alterado =
        apoio::exemplo("plantas.csv") + "3,Alecrim,Salvia rosmarinus,01/02/2026,10,90\n";
    const std::string falha = "Erro ao criar a cópia data/plantas.csv.bak\n";
    const std::string fim =
        "Tarefa criada com sucesso!\n" + falha + EM_MEMORIA + MENU + falha + NAO_GUARDADO;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.preparar) {
            caso.preparar();
        }
        auto esperado = apoio::conteudo_da_pasta("data");
        esperado["plantas.csv"] = alterado;
        const apoio::Execucao execucao = conversar(
            pasta(),
            {{"Opcao: ",
              [&] {
                  apoio::acrescentar(FICHEIRO_PLANTAS,
                                     alterado.substr(apoio::exemplo("plantas.csv").size()));
              },
              std::string(NOVA_TAREFA) + "8\n"}},
            caso.limitar);
        EXPECT_TRUE(apoio::termina_com(execucao.saida, fim)) << execucao.saida;
        EXPECT_EQ(execucao.saida.find(GUARDADO), std::string::npos);
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
    }
}

// Once copied, the changed file counts as seen: a save that fails after the copy leaves the next
// save to replace it without a second copy of the same bytes.
TEST_F(Partilha, AChangedFileIsCopiedOnceThoughTheSaveAfterTheCopyFails) {
    const std::string alterado =
        apoio::exemplo("plantas.csv") + "3,Alecrim,Salvia rosmarinus,01/02/2026,10,90\n";
    const apoio::Execucao execucao = conversar(
        pasta(), {{"Opcao: ",
                   [&] {
                       apoio::acrescentar(FICHEIRO_PLANTAS,
                                          alterado.substr(apoio::exemplo("plantas.csv").size()));
                       // A folder in its place: no file to write through.
                       fs::remove(FICHEIRO_REGAS);
                       fs::create_directory(FICHEIRO_REGAS);
                   },
                   NOVA_TAREFA},
                  {EM_MEMORIA, [] { fs::remove(FICHEIRO_REGAS); }, "8\n"}});
    EXPECT_TRUE(apoio::termina_com(
        execucao.saida, "Tarefa criada com sucesso!\nAviso: data/plantas.csv foi alterado por "
                        "outro programa; cópia guardada em data/plantas.csv.bak\nErro ao "
                        "abrir data/regas.csv para escrita\n" +
                            std::string(EM_MEMORIA) + MENU + SAIDA))
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 0);
    const std::map<std::string, std::string> esperado = {
        {"plantas.csv", apoio::exemplo("plantas.csv")},
        {"plantas.csv.bak", alterado},
        {"regas.csv", apoio::exemplo("regas.csv")},
        {"tarefas.csv", apoio::exemplo("tarefas.csv") + apoio::LINHA_NOVA_TAREFA},
    };
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
}

// Two working folders whose data files link into one shared folder: while one program runs, the
// other is turned away, and it runs once the first has ended.
TEST_F(Partilha, TwoFoldersLinkedIntoOneSharedFolderNeverRunAtOnce) {
    struct Caso {
        const char* nome;
        std::vector<const char*> ligados; // the data files that link into the shared folder
        bool absoluta;
    };
    const Caso casos[] = {
        {"every data file, by relative links",
         {std::begin(apoio::NOMES_DADOS), std::end(apoio::NOMES_DADOS)},
         false},
        {"only the tasks, by an absolute link", {"tarefas.csv"}, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("partilhada");
        fs::create_directory("partilhada");
        apoio::escrever_exemplo("partilhada");
        for (const char* trabalho : {"um", "dois"}) {
            fs::remove_all(trabalho);
            fs::create_directories(std::string(trabalho) + "/data");
            for (const char* nome : apoio::NOMES_DADOS) {
                apoio::escrever_ficheiro(std::string(trabalho) + "/data/" + nome, "");
            }
            for (const char* nome : caso.ligados) {
                const std::string ligacao = std::string(trabalho) + "/data/" + nome;
                fs::remove(ligacao);
                fs::create_symlink(caso.absoluta ? pasta() + "/partilhada/" + nome
                                                 : std::string("../../partilhada/") + nome,
                                   ligacao);
            }
        }
        const auto partilhada = apoio::conteudo_da_pasta("partilhada");
        apoio::Execucao segundo{"", "", -1};
        const apoio::Execucao primeiro = conversar(
            pasta() + "/um", {{"Opcao: ",
                               [&] {
                                   segundo = apoio::executar_programa(
                                       pasta() + "/dois", std::string(NOVA_TAREFA) + "8\n");
                               },
                               "8\n"}});
        EXPECT_EQ(segundo.saida, PASTA_OCUPADA);
        EXPECT_EQ(segundo.estado, 1);
        EXPECT_EQ(primeiro.estado, 0) << primeiro.saida;
        EXPECT_EQ(apoio::conteudo_da_pasta("partilhada"), partilhada);
        const apoio::Execucao depois = apoio::executar_programa(pasta() + "/dois", "8\n");
        EXPECT_TRUE(apoio::termina_com(depois.saida, SAIDA)) << depois.saida;
        EXPECT_EQ(depois.estado, 0);
    }
}

} // namespace
