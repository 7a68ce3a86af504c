// chamadas_sistema: a system call's answer read one way everywhere: an interruption or a pause
// waited out, only a missing name taken for absence.
//
// EINTR and EAGAIN are waited out; only the answer that comes after them is the call's. The block
// reads of the data files live here too, as the one place where a start-up that a signal stopped
// reads no further. It needs the signals' record (consola/sinais_sessao).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/types.h>

// Whether the error of a failed look or open means that nothing lies there: "no such file", or a
// file standing in the place of a folder on the way. Any other error is no answer, and fails
// whatever asked.
bool e_ausencia(int erro);

// A short pause before a call that answered "try again" is made again: a file's lease being
// broken, or a descriptor with nothing to give yet, answers so for a moment.
void pausar_antes_de_repetir();

// Makes chamada (a call that answers -1 with errno on failure) until it answers anything but a
// failure with EINTR, and returns that answer with its errno.
template <typename Chamada> auto sem_interrupcoes(Chamada chamada) {
    auto resultado = chamada();
    while (resultado < 0 && errno == EINTR) {
        resultado = chamada();
    }
    return resultado;
}

// The same for a call that may also answer EAGAIN (an open, a read or a write of a descriptor
// opened without blocking): that answer is waited out after a short pause.
template <typename Chamada> auto sem_pausas(Chamada chamada) {
    auto resultado = chamada();
    while (resultado < 0 && (errno == EINTR || errno == EAGAIN)) {
        if (errno == EAGAIN) {
            pausar_antes_de_repetir();
        }
        resultado = chamada();
    }
    return resultado;
}

// read and pread, a call that an interruption or a pause cut short made again. They answer as the
// call does: the bytes read, 0 at the end of the file, -1 on failure (errno says why). Every read
// of a data file goes through them, a copy's included. Once a signal that ends the session has
// stopped the start-up, they make no read and answer -1 with EINTR, so that a load or a copy under
// way stops at its next block.
ssize_t ler_bloco(int descritor, char* bloco, size_t tamanho);
ssize_t ler_bloco_em(int descritor, char* bloco, size_t tamanho, off_t deslocamento);
