// The program under conditions that a recorded case cannot set up: another running program, a
// file that cannot be read, a disk that refuses to take more bytes, and a real terminal.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "sessao.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::Requisito;

using apoio::CARREGADAS_PLANTAS;
using apoio::CARREGADAS_REGAS;
using apoio::EM_MEMORIA;
using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::MENU;
using apoio::NAO_GUARDADO;
using apoio::NOVA_TAREFA;
using apoio::PASTA_OCUPADA;

using Programa = apoio::ProgramaNoExemplo;

TEST_F(Programa, ASecondRunningProgramOnTheSameDataIsTurnedAway) {
    const auto antes = apoio::conteudo_da_pasta("data");
    const int bloqueio = open("data", O_RDONLY | O_DIRECTORY);
    const int bloqueada = flock(bloqueio, LOCK_EX | LOCK_NB);
    const apoio::Execucao execucao = executar("2\n3\nSalsa\nPetroselinum\n01/01/2026\n2\n8\n");
    close(bloqueio);
    ASSERT_EQ(bloqueada, 0);
    EXPECT_EQ(execucao.saida, PASTA_OCUPADA);
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

TEST_F(Programa, TheLockIsGivenUpWhenTheProgramEnds) {
    ASSERT_EQ(executar("8\n").estado, 0);
    const int bloqueio = open("data", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(flock(bloqueio, LOCK_EX | LOCK_NB), 0);
    close(bloqueio);
    EXPECT_EQ(executar("8\n").estado, 0);
}

// A FIFO would make a plain open wait for a writer, and a device or a socket holds no records:
// any file that is not a regular one is refused at once, without being read.
TEST_F(Programa, ADataFileThatCannotBeReadIsNeverOverwritten) {
    struct Caso {
        const char* nome;
        const char* caminho;
        void (*preparar)(const char* caminho);
        std::string saida;
    };
    const Caso casos[] = {
        Caso{"plants file is a directory", FICHEIRO_PLANTAS,
             [](const char* caminho) { fs::create_directory(caminho); },
             "Erro: não foi possível ler data/plantas.csv\n"},
        Caso{"waterings file links to itself", FICHEIRO_REGAS,
             [](const char* caminho) { fs::create_symlink("regas.csv", caminho); },
             std::string(CARREGADAS_PLANTAS) + "Erro: não foi possível ler data/regas.csv\n"},
        Caso{"tasks file is a directory", FICHEIRO_TAREFAS,
             [](const char* caminho) { fs::create_directories(fs::path(caminho) / "x"); },
             std::string(CARREGADAS_PLANTAS) + CARREGADAS_REGAS +
                 "Erro: não foi possível ler data/tarefas.csv\n"},
        Caso{"plants file is a FIFO", FICHEIRO_PLANTAS,
             [](const char* caminho) { ASSERT_EQ(mkfifo(caminho, 0644), 0); },
             "Erro: não foi possível ler data/plantas.csv\n"},
        Caso{"tasks file is a socket", FICHEIRO_TAREFAS,
             [](const char* caminho) {
                 const int tomada = socket(AF_UNIX, SOCK_STREAM, 0);
                 sockaddr_un endereco{};
                 endereco.sun_family = AF_UNIX;
                 snprintf(endereco.sun_path, sizeof endereco.sun_path, "%s", caminho);
                 ASSERT_EQ(bind(tomada, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco),
                           0);
                 close(tomada);
             },
             std::string(CARREGADAS_PLANTAS) + CARREGADAS_REGAS +
                 "Erro: não foi possível ler data/tarefas.csv\n"},
    };
    for (const Caso& caso : casos) {
        SetUp();
        fs::remove(caso.caminho);
        caso.preparar(caso.caminho);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar("1\n8\n");
        EXPECT_EQ(execucao.saida, caso.saida) << caso.nome;
        EXPECT_EQ(execucao.estado, 1) << caso.nome;
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes) << caso.nome;
        fs::remove_all("data");
    }
}

// The device is a node of the test's own, made in its folder: a link to the system's /dev/zero
// would have the program lock the system's /dev, and two runs of the suite fail each other.
TEST_F(Programa, ADataFileLinkedToADeviceIsNeverOverwritten) {
    EXIGIR(Requisito::aparelhos);
    fs::create_directory("aparelhos");
    ASSERT_EQ(mknod("aparelhos/zero", S_IFCHR | 0666, makedev(1, 5)), 0) << strerror(errno);
    fs::remove(FICHEIRO_REGAS);
    fs::create_symlink("../aparelhos/zero", FICHEIRO_REGAS);
    const auto antes = apoio::conteudo_da_pasta(".");
    const apoio::Execucao execucao = executar("1\n8\n");
    EXPECT_EQ(execucao.saida,
              std::string(CARREGADAS_PLANTAS) + "Erro: não foi possível ler data/regas.csv\n");
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), antes);
}

TEST_F(Programa, ASaveThatFailsPartWayReplacesNoFile) {
    // The plants take 80 bytes, the waterings 24 and the tasks, with the new one, 92.
    struct Caso {
        rlim_t limite;
        const char* erro;
    };
    for (const Caso& caso : {Caso{50, "Erro ao escrever data/plantas.csv\n"},
                             Caso{85, "Erro ao escrever data/tarefas.csv\n"}}) {
        SetUp();
        // A blank line at its end, which loading passes over, makes the save rewrite the plants
        // file too, although the command changes only the tasks.
        apoio::escrever_ficheiro(FICHEIRO_PLANTAS, apoio::exemplo("plantas.csv") + "\n");
        apoio::escrever_ficheiro(FICHEIRO_TAREFAS, "1,Regar plantas,15,1\n"
                                                   "2,Adubar a roseira,120,0\n"
                                                   "3,Podar as sebes,130,0\n");
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n", [&] {
            apoio::limitar_ficheiros_a(caso.limite, true);
        });
        const std::string ecra = execucao.saida;
        const std::string apos_criar =
            "Tarefa criada com sucesso!\n" + std::string(caso.erro) + EM_MEMORIA;
        EXPECT_NE(ecra.find(apos_criar + MENU), std::string::npos) << caso.erro << ecra;
        EXPECT_NE(ecra.find(std::string(MENU) + caso.erro + NAO_GUARDADO), std::string::npos)
            << caso.erro << ecra;
        EXPECT_EQ(ecra.find("Dados guardados"), std::string::npos) << caso.erro;
        EXPECT_EQ(execucao.estado, 1) << caso.erro;
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes) << caso.erro;
        fs::remove_all("data");
    }
}

// A load that would drop records (here a repeated identifier) must first keep the file whole in a
// copy; when the disk refuses the copy, the program ends rather than save over the only record.
TEST_F(Programa, WhenTheCopyCannotBeWrittenTheProgramEndsWithoutReplacingTheFile) {
    apoio::escrever_ficheiro(FICHEIRO_REGAS,
                             apoio::exemplo("regas.csv") + "3,2,101,300\n3,9,102,300\n");
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao =
        executar(std::string(NOVA_TAREFA) + "8\n", [] { apoio::limitar_ficheiros_a(40, true); });
    EXPECT_EQ(execucao.saida,
              std::string(CARREGADAS_PLANTAS) +
                  "Rega registada com sucesso!\nRega registada com sucesso!\n"
                  "Rega registada com sucesso!\n"
                  "Erro: planta com ID 9 não encontrada\n"
                  "Erro ao criar a cópia data/regas.csv.bak\n"
                  "Erro: não há cópia de data/regas.csv; o programa termina sem o substituir.\n");
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// The program's output is a pipe whose reader has gone: every command is still carried out and
// saved, and the exit status is what it would have been.
TEST_F(Programa, AReaderThatGoesAwayStopsNoCommand) {
    const auto sem_leitor = [] {
        int tubo[2];
        if (pipe(tubo) != 0) {
            _exit(125);
        }
        close(tubo[0]);
        dup2(tubo[1], STDOUT_FILENO);
        close(tubo[1]);
    };
    std::string muitas_listagens;
    for (int i = 0; i < 200; ++i) {
        muitas_listagens += "1\n5\n";
    }
    const apoio::Execucao execucao =
        executar(muitas_listagens + apoio::NOVA_TAREFA + "3\n1 250\n8\n", sem_leitor);
    EXPECT_EQ(execucao.estado, 0);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_TAREFAS),
              apoio::exemplo("tarefas.csv") + apoio::LINHA_NOVA_TAREFA);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_REGAS), apoio::exemplo("regas.csv") + "3,1,100,250\n");

    fs::remove_all("data");
    const apoio::Execucao sem_pasta = executar(std::string(NOVA_TAREFA) + "8\n", sem_leitor);
    EXPECT_EQ(sem_pasta.estado, 1);
}

// An output that takes only part of each write (a pipe of one page, left non-blocking by another
// program): each write goes on from where the one before stopped, and the reader gets every byte
// in order. Each listing of a hundred long-named plants is written in blocks larger than the pipe.
TEST_F(Programa, AnOutputThatTakesPartOfEachWriteGetsEveryByte) {
    const std::string depois_do_id =
        "," + std::string(49, 'n') + "," + std::string(49, 'e') + ",10/05/2026,3,100\n";
    std::string plantas;
    for (int id = 1; id <= 100; ++id) {
        plantas += std::to_string(id);
        plantas += depois_do_id;
    }
    apoio::escrever_ficheiro(FICHEIRO_PLANTAS, plantas);
    const std::string entrada = "1\n4\n1\n8\n";
    const apoio::Execucao referencia = executar(entrada);
    ASSERT_GT(referencia.saida.size(), 4u * BUFSIZ);
    const auto tubo_de_uma_pagina = [] {
        if (fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096) < 0 ||
            fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK) != 0) {
            _exit(125);
        }
    };
    const apoio::Execucao execucao = executar(entrada, tubo_de_uma_pagina);
    EXPECT_EQ(execucao.estado, 0);
    EXPECT_EQ(execucao.saida.size(), referencia.saida.size());
    EXPECT_TRUE(execucao.saida == referencia.saida);
}

// Each answer is typed only once its prompt is on the screen: a prompt still in the program's
// buffer would leave both sides waiting.
class SessaoCompleta : public Programa, public testing::WithParamInterface<bool> {};

TEST_P(SessaoCompleta, EveryOptionAnsweredPromptByPrompt) {
    fs::remove_all("data");
    fs::create_directory("data");
    Sessao sessao =
        GetParam() ? abrir_terminal(pasta_.caminho()) : abrir_com_tubos(pasta_.caminho());
    ASSERT_GT(sessao.filho, 0);
    struct Passo {
        const char* pergunta;
        const char* resposta;
        const char* depois; // shown once the answer is taken
    };
    const Passo passos[] = {
        {"Opcao: ", "2", nullptr},
        {"ID da planta: ", "1", nullptr},
        {"Nome: ", "Rosa", nullptr},
        {"Espécie: ", "Rosa sp", nullptr},
        {"Data de plantio (DD/MM/AAAA): ", "10/05/2026", nullptr},
        {"Intervalo de rega (dias): ", "0", "Dados guardados com sucesso!"},
        {"Opcao: ", "1",
         "ID: 1 | Nome: Rosa | Espécie: Rosa sp | Plantio: 10/05/2026 | Rega: 0 dias"},
        {"Opcao: ", "3", nullptr},
        {"ID da planta: ", "1", nullptr},
        {"Quantidade de água (ml): ", "500", "Rega registada com sucesso!"},
        {"Opcao: ", "4", "Planta \"Rosa\" (ID: 1) precisa de rega! (0 dias sem rega)"},
        {"Opcao: ", "6", nullptr},
        {"Descrição da tarefa: ", "Regar plantas", nullptr},
        {"Data prevista (timestamp): ", "15", "Tarefa criada com sucesso!"},
        {"Opcao: ", "5", "ID: 1 | Regar plantas (prevista: 15)"},
        {"Opcao: ", "7", nullptr},
        {"ID da tarefa: ", "1", "Tarefa \"Regar plantas\" concluída com sucesso!"},
        {"Opcao: ", "8", "Dados guardados. A sair..."},
    };
    for (const Passo& passo : passos) {
        responder(&sessao, passo.pergunta, passo.resposta);
        if (testing::Test::HasFatalFailure()) {
            break;
        }
        if (passo.depois != nullptr) {
            EXPECT_TRUE(esperar(&sessao, passo.depois)) << passo.depois << "\n" << sessao.ecra;
        }
    }
    // The program must end on its own: closing the terminal first would hang it up.
    esperar_pelo_fim(&sessao);
    int estado = -1;
    waitpid(sessao.filho, &estado, 0);
    fechar(&sessao);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_PLANTAS), "1,Rosa,Rosa sp,10/05/2026,0,100\n");
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_REGAS), "1,1,100,500\n");
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_TAREFAS), "1,Regar plantas,15,1\n");
}

// What the program last read of a file stands only while the path still names that file: one
// deleted under it, while it waits at the menu, is written again by the next save.
TEST_F(Programa, ADataFileDeletedWhileTheProgramRunsIsWrittenAgain) {
    struct stat plantas_antes {};
    ASSERT_EQ(stat(FICHEIRO_PLANTAS, &plantas_antes), 0);
    Sessao sessao = abrir_com_tubos(pasta_.caminho());
    ASSERT_GT(sessao.filho, 0);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    fs::remove(FICHEIRO_REGAS);
    fs::remove(FICHEIRO_TAREFAS);
    const std::string sair = "8\n";
    ASSERT_EQ(write(sessao.escrita, sair.data(), sair.size()), static_cast<ssize_t>(sair.size()));
    EXPECT_TRUE(esperar(&sessao, "Dados guardados com sucesso!\nDados guardados. A sair...\n"))
        << sessao.ecra;
    esperar_pelo_fim(&sessao);
    int estado = -1;
    waitpid(sessao.filho, &estado, 0);
    fechar(&sessao);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_REGAS), apoio::exemplo("regas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_TAREFAS), apoio::exemplo("tarefas.csv"));
    struct stat plantas_depois {};
    ASSERT_EQ(stat(FICHEIRO_PLANTAS, &plantas_depois), 0);
    EXPECT_EQ(plantas_depois.st_ino, plantas_antes.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Ligacoes, SessaoCompleta, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& ligacao) {
                             return ligacao.param ? "PseudoTerminal" : "Pipes";
                         });

} // namespace
