// bloqueio_pastas: the exclusive locks that keep a second running program out of the folders the
// data lives in, each held by its descriptor until the program gives them up.
//
// It keeps the one list of the folders the run holds locked: the saves work through those
// descriptors. It needs only the retry room.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

// As many folders as one run may hold locked at once; bloquear_pasta refuses one more.
constexpr int MAX_PASTAS_BLOQUEADAS = 4;

// What became of one folder's lock.
enum class Bloqueio {
    tomado,     // held: taken now, or already held through another descriptor of the same folder
    ocupado,    // another running program holds it
    impossivel, // the folder cannot be locked: its descriptor takes no lock (a folder opened
                // as a path alone, which may not be read), or the lock fails
};

// Takes the exclusive lock, without waiting, on the folder open as descritor, whose fstat is
// estado, and takes the descriptor: it is kept with the lock, or closed. On Bloqueio::tomado,
// *bloqueada is the descriptor that holds the folder from now on: descritor, or the one that held
// it already (known by device and inode). Bloqueio::impossivel also when MAX_PASTAS_BLOQUEADAS
// folders are held already.
Bloqueio bloquear_pasta(int descritor, const struct stat& estado, int* bloqueada);

// The descriptor that holds the folder of this device and inode locked, or -1. Makes no call.
int pasta_bloqueada(const struct stat& estado);

// Gives up every lock that bloquear_pasta took, closing their descriptors.
void libertar_pastas();
