// fluxos_padrao: the standard streams, each through a buffer of the program's own that no
// interrupted call loses a byte of.
//
// Standard input is read through one buffer, so that what one read leaves unread is where the next
// one begins. A signal that ends the session stops it at the next read of an answer, whatever the
// buffer or the descriptor still holds. Standard output is written whole: an interrupted write, or
// the pause of an output that another program left non-blocking, never loses a message.
//
// It needs the signals' record (consola/sinais_sessao).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

// Why standard input gives no more bytes.
enum class FimEntrada {
    nenhum, // it still gives them
    fim,    // it ended
    erro,   // a read failed
    sinal,  // a signal that ends the session arrived
};

// Makes stdout write through this room, buffered as the C library would buffer it (by line at a
// terminal, by block elsewhere). Called before anything is written; a second call does nothing.
// When the stream cannot be made, stdout is left as it was.
void abrir_saida_padrao();

// Starts reading standard input afresh: what the buffer held and any end met are forgotten.
void abrir_entrada_padrao();

// Begins the read of an answer: once a signal that ends the session has arrived, the input stops
// here, as if it had ended, though bytes are still waiting in the buffer or the descriptor. The
// buffer is refilled only after the same look, so an endless line stops too.
void comecar_resposta();

// The next byte, or EOF once the input stops (como_parou_entrada says why). A pause in a
// non-blocking input, or a read interrupted by anything but a signal that ends the session, is
// waited out, never taken for an end.
int tomar_da_entrada();

// Gives back the byte that tomar_da_entrada returned last; nothing after EOF.
void devolver_a_entrada(int c);

// Copies into destino the bytes up to and including the next newline, at most largura of them.
// Returns how many; 0 when the input stopped before the first.
int ler_linha_da_entrada(char* destino, int largura);

// Discards the bytes up to and including the next newline, or up to where the input stops.
void descartar_linha_da_entrada();

// Why the input stopped, or FimEntrada::nenhum while it has not.
FimEntrada como_parou_entrada();
