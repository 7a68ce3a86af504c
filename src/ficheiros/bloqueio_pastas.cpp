// bloqueio_pastas: the exclusive locks that keep a second running program out of the folders the
// data lives in, each held by its descriptor until the program gives them up.
//
// A lock is flock on the folder itself, so it lasts exactly as long as its descriptor: a run that
// is killed leaves no lock behind. A second lock on the same folder from this process would be
// refused as if another program held it. So each folder is locked once, known by its device and
// inode whichever descriptor reached it. The descriptor kept is the one the saves then work
// through.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/bloqueio_pastas.hpp"

#include "ficheiros/chamadas_sistema.hpp"

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct PastaBloqueada {
    int descritor;
    dev_t dispositivo;
    ino_t inode;
};

PastaBloqueada pastas[MAX_PASTAS_BLOQUEADAS];
int total_pastas = 0;

// A descriptor not kept: it is closed, and the answer given.
Bloqueio fechar_e_responder(int descritor, Bloqueio bloqueio) {
    close(descritor);
    return bloqueio;
}

} // namespace

Bloqueio bloquear_pasta(int descritor, const struct stat& estado, int* bloqueada) {
    const int ja = pasta_bloqueada(estado);
    if (ja >= 0) {
        if (ja != descritor) {
            close(descritor);
        }
        *bloqueada = ja;
        return Bloqueio::tomado;
    }
    if (total_pastas == MAX_PASTAS_BLOQUEADAS) {
        return fechar_e_responder(descritor, Bloqueio::impossivel);
    }
    const int resultado = sem_interrupcoes([&] { return flock(descritor, LOCK_EX | LOCK_NB); });
    if (resultado != 0) {
        return fechar_e_responder(descritor,
                                  errno == EWOULDBLOCK ? Bloqueio::ocupado : Bloqueio::impossivel);
    }
    pastas[total_pastas++] = PastaBloqueada{descritor, estado.st_dev, estado.st_ino};
    *bloqueada = descritor;
    return Bloqueio::tomado;
}

int pasta_bloqueada(const struct stat& estado) {
    for (int i = 0; i < total_pastas; ++i) {
        if (pastas[i].dispositivo == estado.st_dev && pastas[i].inode == estado.st_ino) {
            return pastas[i].descritor;
        }
    }
    return -1;
}

void libertar_pastas() {
    for (int i = 0; i < total_pastas; ++i) {
        close(pastas[i].descritor);
    }
    total_pastas = 0;
}
