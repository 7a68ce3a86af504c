// Failures the program meets while it runs, which a recorded case cannot set up: read errors on
// standard input, at the menu and in the middle of a dialogue, and file-size limits that fail its
// writes.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "sessao.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using apoio::Requisito;

using apoio::EM_MEMORIA;
using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::MENU;
using apoio::NAO_GUARDADO;
using apoio::NOVA_PLANTA;
using apoio::NOVA_TAREFA;
using apoio::REGA_RECUSADA;
using apoio::SAIDA;

using Partilha = apoio::ProgramaNoExemplo;

// A read error is no end the user chose: the program says so, saves as option 8 does, and ends
// with status 1 whatever that save did.
TEST_F(Partilha, AReadErrorOnStandardInputIsReportedAndTheRunFails) {
    struct Caso {
        const char* nome;
        bool com_dados;
        std::string depois; // after the prompt at which the read failed
    };
    const Caso casos[] = {
        {"with a data folder", true,
         "\nErro: não foi possível ler a entrada.\n" + std::string(SAIDA)},
        {"without a data folder", false,
         "\nErro: não foi possível ler a entrada.\nErro ao abrir data/plantas.csv para escrita\n" +
             std::string(NAO_GUARDADO)},
    };
    // A directory can be opened but not read: read fails with EISDIR.
    const auto entrada_numa_pasta = [] {
        const int pasta = open(".", O_RDONLY | O_DIRECTORY);
        if (pasta < 0 || dup2(pasta, STDIN_FILENO) < 0) {
            _exit(125);
        }
        close(pasta);
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("data");
        if (caso.com_dados) {
            ProgramaNoExemplo::SetUp();
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar("", entrada_numa_pasta);
        EXPECT_TRUE(apoio::termina_com(execucao.saida, MENU + caso.depois)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// A terminal that goes away while the program reads from it: the read it is waiting in fails
// with EIO (one begun after the hang-up would see an end of file instead, so the test waits until
// the program sleeps in its read). The terminal is only the program's input, not its controlling
// terminal, so no hang-up signal ends it first, and its output goes to a pipe that outlives the
// terminal.
TEST_F(Partilha, AReadErrorInTheMiddleOfADialogueDropsTheUnfinishedCommand) {
    EXIGIR(Requisito::nativo, Requisito::chamada_visivel);
    int mestre = -1;
    int escravo = -1;
    ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
    Sessao sessao = abrir_com_tubos(pasta(), [&] {
        dup2(escravo, STDIN_FILENO);
        close(escravo);
        close(mestre);
    });
    close(escravo);
    ASSERT_GT(sessao.filho, 0);
    close(sessao.escrita);
    sessao.escrita = mestre;
    responder(&sessao, "Opcao: ", "2");
    responder(&sessao, "ID da planta: ", "3");
    ASSERT_TRUE(esperar(&sessao, "Nome: ")) << sessao.ecra;
    EXPECT_TRUE(esperar_leitura_da_entrada(sessao.filho));
    close(mestre);
    sessao.escrita = -1;
    esperar_pelo_fim(&sessao);
    close(sessao.leitura);
    int estado = 0;
    waitpid(sessao.filho, &estado, 0);
    EXPECT_EQ(sessao.ecra, apoio::carregamento() + MENU +
                               "ID da planta: Nome: \nErro: não foi possível ler a entrada.\n" +
                               SAIDA);
    EXPECT_EQ(apoio::estado_de_saida(estado), 1);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_PLANTAS), apoio::exemplo("plantas.csv"));
}

// The limit's signal is left at its default, which would kill the program part-way with its
// temporary file left behind: the write must fail instead, through the save's or copy's own
// message.
TEST_F(Partilha, AFileSizeLimitFailsTheWriteInsteadOfKillingTheProgram) {
    struct Caso {
        const char* nome;
        std::string regas;
        std::string entrada;
        std::string fim; // how the output ends
    };
    const Caso casos[] = {
        {"a save", apoio::exemplo("regas.csv"), std::string(NOVA_TAREFA) + "8\n",
         "Erro ao escrever data/tarefas.csv\n" + std::string(NAO_GUARDADO)},
        {"a load's copy", apoio::exemplo("regas.csv") + REGA_RECUSADA, "8\n",
         "Erro ao criar a cópia data/regas.csv.bak\n"
         "Erro: não há cópia de data/regas.csv; o programa termina sem o substituir.\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, caso.regas);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao =
            executar(caso.entrada, [] { apoio::limitar_ficheiros_a(30, false); });
        EXPECT_TRUE(apoio::termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// After a command whose save failed, the user must know that the change is still in memory and
// not enter it again; option 8 and the end of the input, which end the run, say the data were
// not saved. Here the writes fail (a file-size limit, its signal ignored).
TEST_F(Partilha, AFailedSaveOfACommandSaysTheChangeIsStillInMemory) {
    struct Caso {
        const char* nome;
        std::string entrada;
        std::string fim; // how the output ends
    };
    const std::string apos_tarefa =
        "Tarefa criada com sucesso!\nErro ao escrever data/tarefas.csv\n" + std::string(EM_MEMORIA);
    const std::string fim_da_entrada = std::string(MENU) + "\n";
    const auto nao_guardado = [](const char* ficheiro) {
        return "Erro ao escrever " + std::string(ficheiro) + "\n" + NAO_GUARDADO;
    };
    const Caso casos[] = {
        {"option 2", NOVA_PLANTA,
         "Intervalo de rega (dias): Erro ao escrever data/plantas.csv\n" + std::string(EM_MEMORIA) +
             fim_da_entrada + nao_guardado(FICHEIRO_PLANTAS)},
        {"option 3", "3\n1\n250\n",
         "Rega registada com sucesso!\nErro ao escrever data/regas.csv\n" +
             std::string(EM_MEMORIA) + fim_da_entrada + nao_guardado(FICHEIRO_REGAS)},
        {"option 6", NOVA_TAREFA, apos_tarefa + fim_da_entrada + nao_guardado(FICHEIRO_TAREFAS)},
        {"option 7", "7\n2\n",
         "Tarefa \"Adubar a roseira\" concluída com sucesso!\nErro ao escrever "
         "data/tarefas.csv\n" +
             std::string(EM_MEMORIA) + fim_da_entrada + nao_guardado(FICHEIRO_TAREFAS)},
        {"option 8", std::string(NOVA_TAREFA) + "8\n",
         apos_tarefa + MENU + nao_guardado(FICHEIRO_TAREFAS)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao =
            executar(caso.entrada, [] { apoio::limitar_ficheiros_a(10, true); });
        EXPECT_TRUE(apoio::termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

} // namespace
