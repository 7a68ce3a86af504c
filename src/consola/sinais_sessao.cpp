// sinais_sessao: the signals that end a session (SIGHUP, SIGINT, SIGTERM), recorded whenever they
// arrive, never held back.
//
// The handler only records the signal. The signals are not blocked while the program works, so
// that nothing can hold one back: not an input that is always ready, nor a read that the terminal
// stopped. Whoever must stop for a signal looks at the record: the input at each answer and
// before each wait, the start-up at each block it reads or copies. Only the wait for input blocks
// them, from its check of the record until ppoll lets them through, so that none is lost between
// the two.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "consola/sinais_sessao.hpp"

namespace {

constexpr int SINAIS[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int TOTAL_SINAIS = sizeof SINAIS / sizeof SINAIS[0];

volatile sig_atomic_t recebido = 0;
bool a_arrancar = false;

struct sigaction anteriores[TOTAL_SINAIS];
sigset_t mascara_anterior;
sigset_t vigiados; // the three, but those the program was started with ignored
sigset_t espera;

extern "C" void registar_sinal(int sinal) {
    if (recebido == 0) {
        recebido = sinal;
    }
}

// Gives each watched signal the action accao.
void dar_accao(void (*accao)(int)) {
    struct sigaction padrao {};
    padrao.sa_handler = accao;
    sigemptyset(&padrao.sa_mask);
    for (const int sinal : SINAIS) {
        if (sigismember(&vigiados, sinal) == 1) {
            sigaction(sinal, &padrao, nullptr);
        }
    }
}

} // namespace

void vigiar_sinais() {
    recebido = 0;
    a_arrancar = true;
    sigemptyset(&vigiados);
    struct sigaction registo {};
    registo.sa_handler = registar_sinal;
    // While one is handled the others wait: the record is written once. No SA_RESTART.
    sigemptyset(&registo.sa_mask);
    for (const int sinal : SINAIS) {
        sigaddset(&registo.sa_mask, sinal);
    }
    for (int i = 0; i < TOTAL_SINAIS; ++i) {
        sigaction(SINAIS[i], nullptr, &anteriores[i]);
        if (anteriores[i].sa_handler != SIG_IGN) {
            sigaddset(&vigiados, SINAIS[i]);
        }
    }
    for (int i = 0; i < TOTAL_SINAIS; ++i) {
        if (sigismember(&vigiados, SINAIS[i]) == 1) {
            sigaction(SINAIS[i], &registo, nullptr);
        }
    }
    // A mask inherited with them blocked would hold them back for the whole run.
    sigprocmask(SIG_UNBLOCK, &vigiados, &mascara_anterior);
    espera = mascara_anterior;
    for (const int sinal : SINAIS) {
        if (sigismember(&vigiados, sinal) == 1) {
            sigdelset(&espera, sinal);
        }
    }
}

int sinal_recebido() {
    return recebido;
}

bool arranque_interrompido() {
    return a_arrancar && recebido != 0;
}

void comecar_dialogo() {
    a_arrancar = false;
}

void suster_sinais() {
    sigprocmask(SIG_BLOCK, &vigiados, nullptr);
}

void soltar_sinais() {
    sigprocmask(SIG_UNBLOCK, &vigiados, nullptr);
}

const sigset_t* mascara_de_espera() {
    return &espera;
}

void ceder_aos_sinais() {
    dar_accao(SIG_DFL);
}

void terminar_pelo_sinal() {
    if (recebido == 0) {
        for (int i = 0; i < TOTAL_SINAIS; ++i) {
            if (sigismember(&vigiados, SINAIS[i]) == 1) {
                sigaction(SINAIS[i], &anteriores[i], nullptr);
            }
        }
    }
    // One that came before its action was given back is recorded: it ends the program all the
    // same. The mask is given back only after, as it may hold the signals.
    const int sinal = recebido;
    if (sinal != 0) {
        dar_accao(SIG_DFL);
        raise(sinal);
    }
    sigprocmask(SIG_SETMASK, &mascara_anterior, nullptr);
    a_arrancar = false;
}
