// sinais_sessao: the signals that end a session (SIGHUP, SIGINT, SIGTERM), recorded whenever they
// arrive, never held back.
//
// The program looks at the record wherever it must stop for one, then ends by the signal
// recorded. It needs nothing of the program.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>

// Records the first of the three signals that arrives from now on, and unblocks them. Their
// handler only records, and is installed without SA_RESTART, so that a call that a signal
// interrupts answers EINTR rather than waiting on (every call of the program is made again then,
// and a read that the terminal stopped ends). A signal that the program was started with ignored
// (nohup, a background job) stays ignored. Until comecar_dialogo, a signal recorded stops the
// start-up.
void vigiar_sinais();

// The first signal recorded, or 0.
int sinal_recebido();

// Whether the start-up must stop: a signal arrived before the dialogue began.
bool arranque_interrompido();

// The start-up is over: from now on a signal stops the input, not the program.
void comecar_dialogo();

// Blocks the three signals, and unblocks them again: around a check of the record and the wait that
// follows it (with mascara_de_espera), so that a signal that comes between the two ends the wait
// rather than arriving unseen before it.
void suster_sinais();
void soltar_sinais();

// The mask to wait with: the one in force while the program works, in which the three are not.
const sigset_t* mascara_de_espera();

// Once a signal is recorded: gives the three signals their default action, so that another one
// ends the program at once.
void ceder_aos_sinais();

// Ends the program by the signal recorded, as its default action would. When none was, returns,
// having given the signals back the actions and the mask they had before vigiar_sinais.
void terminar_pelo_sinal();
