// A signal that ends the session is never held back by the input, on the real program: not by an
// input that is always ready and never ends a line, nor by a read that the terminal keeps stopped
// because the program runs in the background.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "sessao.hpp"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using apoio::MENU;
using apoio::SAIDA;

// Waits up to ten seconds for the child to end and gives its waitpid status in *estado. False when
// it did not end: preso (the child, or the process it waits for) is then killed, so that a hung
// program fails its test rather than holding the run.
bool esperar_que_termine(pid_t filho, pid_t preso, int* estado) {
    for (int vez = 0; vez < 1000; ++vez) {
        if (waitpid(filho, estado, WNOHANG) == filho) {
            return true;
        }
        const timespec pausa{0, 10'000'000};
        nanosleep(&pausa, nullptr);
    }
    kill(preso, SIGKILL);
    waitpid(filho, estado, 0);
    return false;
}

// The state letter of a process in /proc/PID/stat ('S' asleep, 'T' stopped, ...); 0 when gone.
char estado_do_processo(pid_t processo) {
    const std::string estado = apoio::ler_ficheiro("/proc/" + std::to_string(processo) + "/stat");
    const size_t fim_do_nome = estado.rfind(')');
    return fim_do_nome == std::string::npos || fim_do_nome + 2 >= estado.size()
               ? '\0'
               : estado[fim_do_nome + 2];
}

class EntradaSemPausa : public apoio::ProgramaNoExemplo, public testing::WithParamInterface<int> {};

// /dev/zero is one endless line, which the discard after the option reads at full speed: the
// signal stops it there, as the end of the input would, and the program saves and ends by it.
TEST_P(EntradaSemPausa, AnEndlessLineAlwaysReadyStopsAtTheSignal) {
    EXIGIR(apoio::Requisito::leituras_visiveis);
    const int sinal = GetParam();
    Sessao sessao = abrir_com_tubos(pasta(), [] {
        const int zeros = open("/dev/zero", O_RDONLY);
        if (zeros < 0 || dup2(zeros, STDIN_FILENO) < 0) {
            _exit(125);
        }
        close(zeros);
    });
    ASSERT_GT(sessao.filho, 0);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    // Well into the line: a megabyte of it read.
    const long long inicio = bytes_lidos(sessao.filho);
    while (bytes_lidos(sessao.filho) < inicio + (1 << 20)) {
        ASSERT_GE(bytes_lidos(sessao.filho), 0) << "the program ended first";
    }
    ASSERT_EQ(kill(sessao.filho, sinal), 0);
    esperar_pelo_fim(&sessao);
    fechar(&sessao);
    int estado = 0;
    EXPECT_TRUE(esperar_que_termine(sessao.filho, sessao.filho, &estado))
        << "still reading after the signal";
    EXPECT_EQ(sessao.ecra,
              apoio::carregamento() + MENU + "Opção inválida!\n" + MENU + "\n" + SAIDA);
    EXPECT_EQ(apoio::estado_de_saida(estado), 128 + sinal);
}

INSTANTIATE_TEST_SUITE_P(CadaSinal, EntradaSemPausa, testing::Values(SIGHUP, SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& sinal) {
                             return std::string(sigabbrev_np(sinal.param));
                         });

using EmSegundoPlano = apoio::ProgramaNoExemplo;

// As a shell runs a job in the background: the terminal's session leader (the shell) in the
// foreground, the program in a process group of its own. A line typed for the shell makes the
// program's read stop it (SIGTTIN). A shell's kill %1 then sends SIGTERM and SIGCONT to the job:
// the program must end, with its save, by SIGTERM, and leave the line to the shell.
TEST_F(EmSegundoPlano, AShellsKillOfAJobStoppedAtItsReadEndsIt) {
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    Sessao sessao;
    int mestre = -1;
    fflush(nullptr);
    const pid_t shell = forkpty(&mestre, nullptr, nullptr, nullptr);
    if (shell == 0) {
        const pid_t tarefa = fork();
        if (tarefa == 0) {
            setpgid(0, 0);
            apoio::iniciar_no_filho(pasta(), {apoio::programa()});
        }
        setpgid(tarefa, tarefa);
        const ssize_t escritos = write(tubo[1], &tarefa, sizeof tarefa);
        int estado = 0;
        waitpid(tarefa, &estado, 0);
        _exit(escritos == sizeof tarefa ? apoio::estado_de_saida(estado) : 125);
    }
    close(tubo[1]);
    ASSERT_GT(shell, 0);
    sessao.filho = shell;
    sessao.leitura = sessao.escrita = mestre;
    pid_t programa = -1;
    ASSERT_EQ(read(tubo[0], &programa, sizeof programa), static_cast<ssize_t>(sizeof programa));
    close(tubo[0]);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    ASSERT_EQ(write(mestre, "1\n", 2), 2);
    char estado_programa = estado_do_processo(programa);
    for (int vez = 0; vez < 1000 && estado_programa != 'T'; ++vez) {
        const timespec pausa{0, 10'000'000};
        nanosleep(&pausa, nullptr);
        estado_programa = estado_do_processo(programa);
    }
    ASSERT_EQ(estado_programa, 'T') << "the terminal never stopped the program's read";
    ASSERT_EQ(kill(-programa, SIGTERM), 0);
    ASSERT_EQ(kill(-programa, SIGCONT), 0);
    esperar_pelo_fim(&sessao);
    int estado = 0;
    EXPECT_TRUE(esperar_que_termine(shell, programa, &estado)) << "still stopped after kill %1";
    fechar(&sessao);
    EXPECT_TRUE(apoio::termina_com(sem_retornos(sessao.ecra), "Opcao: 1\n\n" + std::string(SAIDA)))
        << sessao.ecra;
    EXPECT_EQ(sessao.ecra.find("LISTA DE PLANTAS"), std::string::npos) << sessao.ecra;
    EXPECT_EQ(apoio::estado_de_saida(estado), 128 + SIGTERM);
}

} // namespace
