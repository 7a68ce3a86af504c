// sinais_sessao: the signals that end a session (SIGHUP, SIGINT, SIGTERM), held back while the
// program works and let through only while it waits for input, so that none cuts a command or a
// save short.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>

// Blocks the three signals and records the first that arrives from now on. A signal that the
// program was started with ignored (nohup, a background job) stays ignored and is not blocked.
void reter_sinais();

// The mask to wait for input with: the one in force, with the signals held back let through.
const sigset_t* mascara_de_espera();

// Lets a signal that was held back arrive now, so that it is recorded.
void recolher_sinais();

// The first signal recorded, or 0.
int sinal_recebido();

// Once a signal is recorded: gives the three signals their default action and unblocks them, so
// that another one ends the program at once.
void ceder_aos_sinais();

// Ends the program by the signal recorded (one held back included), as its default action would.
// When none was, returns, having given the signals back the actions and the mask they had before
// reter_sinais.
void terminar_pelo_sinal();
