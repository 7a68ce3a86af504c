// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "consola/sinais_sessao.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a child that runs accao ends: its exit status, or 128 + the signal that ended it. Each case
// runs in a child of its own, since the signals' actions and mask are the process's.
int terminar_filho(const std::function<int()>& accao) {
    fflush(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        _exit(accao());
    }
    int estado = 0;
    waitpid(filho, &estado, 0);
    return WIFSIGNALED(estado) ? 128 + WTERMSIG(estado) : WEXITSTATUS(estado);
}

// Exit statuses that tell which step of a case went wrong.
constexpr int NAO_REGISTADO = 11;
constexpr int SOBREVIVEU = 12;
constexpr int RETIDO = 13;
constexpr int RECOMECADA = 14;

TEST(SinaisSessao, ASignalIsRecordedAsItArrivesThenEndsTheProgramByIt) {
    for (const int sinal : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EQ(terminar_filho([sinal] {
                      vigiar_sinais();
                      kill(getpid(), sinal);
                      if (sinal_recebido() != sinal) {
                          return NAO_REGISTADO;
                      }
                      terminar_pelo_sinal();
                      return SOBREVIVEU;
                  }),
                  128 + sinal)
            << sigabbrev_np(sinal);
    }
}

TEST(SinaisSessao, TheFirstSignalIsTheOneRecorded) {
    EXPECT_EQ(terminar_filho([] {
                  vigiar_sinais();
                  kill(getpid(), SIGINT);
                  kill(getpid(), SIGTERM);
                  terminar_pelo_sinal();
                  return SOBREVIVEU;
              }),
              128 + SIGINT);
}

// Blocked by whoever started the program, the signals would be held back for the whole run.
TEST(SinaisSessao, AMaskInheritedWithTheSignalsBlockedLetsThemIn) {
    EXPECT_EQ(terminar_filho([] {
                  sigset_t tres;
                  sigemptyset(&tres);
                  for (const int sinal : {SIGHUP, SIGINT, SIGTERM}) {
                      sigaddset(&tres, sinal);
                  }
                  sigprocmask(SIG_BLOCK, &tres, nullptr);
                  vigiar_sinais();
                  kill(getpid(), SIGHUP);
                  return sinal_recebido() == SIGHUP ? 0 : RETIDO;
              }),
              0);
}

// No SA_RESTART: a read that would sleep for ever answers EINTR, so that whoever waits in it can
// look at the record.
TEST(SinaisSessao, ACallThatASignalInterruptsAnswersEintr) {
    EXPECT_EQ(terminar_filho([] {
                  vigiar_sinais();
                  int tubo[2];
                  if (pipe(tubo) != 0) {
                      return SOBREVIVEU;
                  }
                  sigevent evento{};
                  evento.sigev_notify = SIGEV_SIGNAL;
                  evento.sigev_signo = SIGTERM;
                  timer_t relogio{};
                  const itimerspec daqui_a_pouco{{0, 0}, {0, 20'000'000}};
                  if (timer_create(CLOCK_MONOTONIC, &evento, &relogio) != 0 ||
                      timer_settime(relogio, 0, &daqui_a_pouco, nullptr) != 0) {
                      return SOBREVIVEU;
                  }
                  char byte = 0;
                  // Nothing ever comes down the pipe: only the signal ends this read.
                  if (read(tubo[0], &byte, 1) != -1 || errno != EINTR) {
                      return RECOMECADA;
                  }
                  return sinal_recebido() == SIGTERM ? 0 : NAO_REGISTADO;
              }),
              0);
}

// Held between a look at the record and the wait, a signal is let in by the wait itself.
TEST(SinaisSessao, ASignalThatComesBeforeTheWaitIsLetInByIt) {
    EXPECT_EQ(terminar_filho([] {
                  vigiar_sinais();
                  suster_sinais();
                  kill(getpid(), SIGTERM);
                  if (sinal_recebido() != 0) {
                      return RETIDO;
                  }
                  const timespec agora{0, 0};
                  ppoll(nullptr, 0, &agora, mascara_de_espera());
                  soltar_sinais();
                  return sinal_recebido() == SIGTERM ? 0 : NAO_REGISTADO;
              }),
              0);
}

TEST(SinaisSessao, ASignalStopsTheStartUpOnlyUntilTheDialogueBegins) {
    EXPECT_EQ(terminar_filho([] {
                  vigiar_sinais();
                  if (arranque_interrompido()) {
                      return 1;
                  }
                  kill(getpid(), SIGINT);
                  if (!arranque_interrompido()) {
                      return 2;
                  }
                  comecar_dialogo();
                  if (arranque_interrompido() || sinal_recebido() != SIGINT) {
                      return 3;
                  }
                  return 0;
              }),
              0);
}

// Once given up, a second signal acts at once, by its default action.
TEST(SinaisSessao, AfterTheFirstSignalASecondOneEndsTheProgramAtOnce) {
    EXPECT_EQ(terminar_filho([] {
                  vigiar_sinais();
                  kill(getpid(), SIGTERM);
                  ceder_aos_sinais();
                  kill(getpid(), SIGHUP);
                  return SOBREVIVEU;
              }),
              128 + SIGHUP);
}

TEST(SinaisSessao, WithoutASignalTheEndGivesBackTheActionsAndTheMask) {
    EXPECT_EQ(terminar_filho([] {
                  signal(SIGINT, SIG_IGN);
                  sigset_t termo;
                  sigemptyset(&termo);
                  sigaddset(&termo, SIGTERM);
                  sigprocmask(SIG_BLOCK, &termo, nullptr);
                  vigiar_sinais();
                  terminar_pelo_sinal();
                  sigset_t mascara;
                  sigprocmask(SIG_SETMASK, nullptr, &mascara);
                  struct sigaction accao {};
                  sigaction(SIGINT, nullptr, &accao);
                  if (sigismember(&mascara, SIGTERM) != 1 || accao.sa_handler != SIG_IGN) {
                      return SOBREVIVEU;
                  }
                  // SIGTERM has its default action again, blocked as it was.
                  kill(getpid(), SIGTERM);
                  sigprocmask(SIG_UNBLOCK, &termo, nullptr);
                  return SOBREVIVEU;
              }),
              128 + SIGTERM);
}

TEST(SinaisSessao, ASignalIgnoredBeforeStaysIgnoredAndIsNeverRecorded) {
    EXPECT_EQ(terminar_filho([] {
                  signal(SIGHUP, SIG_IGN);
                  vigiar_sinais();
                  kill(getpid(), SIGHUP);
                  const int recebido = sinal_recebido();
                  terminar_pelo_sinal();
                  return recebido;
              }),
              0);
}

} // namespace
