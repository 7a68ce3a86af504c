// bloqueio_pastas: the exclusive locks that keep a second running program out of the folders
// the data lives in, held until the program gives them up.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

// As many folders as one run may hold locked at once; bloquear_pasta refuses one more.
constexpr int MAX_PASTAS_BLOQUEADAS = 4;

// What became of one folder's lock.
enum class Bloqueio {
    tomado,     // held: taken now, or already held through another path to the same folder
    sem_pasta,  // no folder lies there, so there is nothing to lock
    ocupado,    // another running program holds it
    impossivel, // the folder is there but cannot be opened or locked
};

// Takes the exclusive lock on the folder pasta, without waiting. Bloqueio::impossivel also when
// MAX_PASTAS_BLOQUEADAS folders are held already.
Bloqueio bloquear_pasta(const char* pasta);

// 1 when the folder at pasta (links followed) is one that bloquear_pasta holds; 0 when it is
// not, or nothing lies there; -1 when it cannot be looked at. Opens nothing.
int pasta_bloqueada(const char* pasta);

// Gives up every lock that bloquear_pasta took.
void libertar_pastas();
