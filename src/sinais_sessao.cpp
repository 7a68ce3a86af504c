// sinais_sessao: the signals that end a session, held back while the program works.
//
// The handler only records the signal. The signals are blocked everywhere but in the wait for
// input (a ppoll with mascara_de_espera), so a command and its save always finish, and a signal
// sent before the wait began is delivered as the wait begins: none is lost between a look at the
// record and the wait.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "sinais_sessao.hpp"

#include <poll.h>

namespace {

constexpr int SINAIS[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int TOTAL_SINAIS = sizeof SINAIS / sizeof SINAIS[0];

volatile sig_atomic_t recebido = 0;

struct sigaction anteriores[TOTAL_SINAIS];
sigset_t mascara_anterior;
sigset_t retidos;
sigset_t espera;

extern "C" void registar_sinal(int sinal) {
    if (recebido == 0) {
        recebido = sinal;
    }
}

// Gives each held signal the action accao and takes it out of the mask.
void soltar_sinais(void (*accao)(int)) {
    struct sigaction padrao {};
    padrao.sa_handler = accao;
    sigemptyset(&padrao.sa_mask);
    for (const int sinal : SINAIS) {
        if (sigismember(&retidos, sinal) == 1) {
            sigaction(sinal, &padrao, nullptr);
        }
    }
    sigprocmask(SIG_UNBLOCK, &retidos, nullptr);
}

} // namespace

void reter_sinais() {
    recebido = 0;
    sigemptyset(&retidos);
    sigprocmask(SIG_SETMASK, nullptr, &mascara_anterior);
    struct sigaction registo {};
    registo.sa_handler = registar_sinal;
    // While one is handled the others wait: the record is written once.
    sigemptyset(&registo.sa_mask);
    for (const int sinal : SINAIS) {
        sigaddset(&registo.sa_mask, sinal);
    }
    for (int i = 0; i < TOTAL_SINAIS; ++i) {
        sigaction(SINAIS[i], nullptr, &anteriores[i]);
        if (anteriores[i].sa_handler != SIG_IGN) {
            sigaddset(&retidos, SINAIS[i]);
        }
    }
    sigprocmask(SIG_BLOCK, &retidos, nullptr);
    for (int i = 0; i < TOTAL_SINAIS; ++i) {
        if (sigismember(&retidos, SINAIS[i]) == 1) {
            sigaction(SINAIS[i], &registo, nullptr);
        }
    }
    espera = mascara_anterior;
    for (const int sinal : SINAIS) {
        if (sigismember(&retidos, sinal) == 1) {
            sigdelset(&espera, sinal);
        }
    }
}

const sigset_t* mascara_de_espera() {
    return &espera;
}

void recolher_sinais() {
    const timespec agora{0, 0};
    ppoll(nullptr, 0, &agora, &espera);
}

int sinal_recebido() {
    return recebido;
}

void ceder_aos_sinais() {
    soltar_sinais(SIG_DFL);
}

void terminar_pelo_sinal() {
    recolher_sinais();
    const int sinal = recebido;
    if (sinal != 0) {
        soltar_sinais(SIG_DFL);
        raise(sinal);
    }
    for (int i = 0; i < TOTAL_SINAIS; ++i) {
        if (sigismember(&retidos, SINAIS[i]) == 1) {
            sigaction(SINAIS[i], &anteriores[i], nullptr);
        }
    }
    sigprocmask(SIG_SETMASK, &mascara_anterior, nullptr);
}
