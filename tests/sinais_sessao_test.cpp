// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "sinais_sessao.hpp"

#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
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
constexpr int DEMASIADO_CEDO = 10;
constexpr int NAO_REGISTADO = 11;
constexpr int SOBREVIVEU = 12;

TEST(SinaisSessao, ASignalIsHeldBackUntilLetThroughThenEndsTheProgramByIt) {
    for (const int sinal : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EQ(terminar_filho([sinal] {
                      reter_sinais();
                      kill(getpid(), sinal);
                      if (sinal_recebido() != 0) {
                          return DEMASIADO_CEDO;
                      }
                      recolher_sinais();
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

TEST(SinaisSessao, ASignalStillHeldBackAtTheEndEndsTheProgramByIt) {
    EXPECT_EQ(terminar_filho([] {
                  reter_sinais();
                  kill(getpid(), SIGINT);
                  terminar_pelo_sinal();
                  return SOBREVIVEU;
              }),
              128 + SIGINT);
}

// Once given up, a second signal acts at once, by its default action.
TEST(SinaisSessao, AfterTheFirstSignalASecondOneEndsTheProgramAtOnce) {
    EXPECT_EQ(terminar_filho([] {
                  reter_sinais();
                  kill(getpid(), SIGTERM);
                  recolher_sinais();
                  ceder_aos_sinais();
                  kill(getpid(), SIGHUP);
                  return SOBREVIVEU;
              }),
              128 + SIGHUP);
}

TEST(SinaisSessao, WithoutASignalTheEndGivesBackTheActionsAndTheMask) {
    EXPECT_EQ(terminar_filho([] {
                  signal(SIGINT, SIG_IGN);
                  reter_sinais();
                  terminar_pelo_sinal();
                  sigset_t mascara;
                  sigprocmask(SIG_SETMASK, nullptr, &mascara);
                  struct sigaction accao {};
                  sigaction(SIGINT, nullptr, &accao);
                  if (sigismember(&mascara, SIGTERM) == 1 || accao.sa_handler != SIG_IGN) {
                      return SOBREVIVEU;
                  }
                  // SIGTERM has its default action again.
                  kill(getpid(), SIGTERM);
                  return SOBREVIVEU;
              }),
              128 + SIGTERM);
}

TEST(SinaisSessao, ASignalIgnoredBeforeStaysIgnoredAndIsNeverRecorded) {
    EXPECT_EQ(terminar_filho([] {
                  signal(SIGHUP, SIG_IGN);
                  reter_sinais();
                  kill(getpid(), SIGHUP);
                  recolher_sinais();
                  const int recebido = sinal_recebido();
                  terminar_pelo_sinal();
                  return recebido;
              }),
              0);
}

} // namespace
