// bloqueio_pastas: the exclusive locks that keep a second running program out of the folders
// the data lives in, held until the program gives them up.
//
// A lock is flock on the folder itself, so it lasts exactly as long as its descriptor: a run
// that is killed leaves no lock behind. A second lock on the same folder from this process
// would be refused as if another program held it, so each folder is locked once, known by its
// device and inode whatever path reached it.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "bloqueio_pastas.hpp"

#include "chamadas_sistema.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct PastaBloqueada {
    int descritor;
    dev_t dispositivo;
    ino_t inode;
};

PastaBloqueada pastas[MAX_PASTAS_BLOQUEADAS];
int total_pastas = 0;

bool ja_bloqueada(const struct stat& estado) {
    for (int i = 0; i < total_pastas; ++i) {
        if (pastas[i].dispositivo == estado.st_dev && pastas[i].inode == estado.st_ino) {
            return true;
        }
    }
    return false;
}

// A folder not kept locked by this descriptor: it is closed, and the answer given.
Bloqueio fechar_e_responder(int descritor, Bloqueio bloqueio) {
    close(descritor);
    return bloqueio;
}

} // namespace

Bloqueio bloquear_pasta(const char* pasta) {
    const int descritor =
        sem_pausas([&] { return open(pasta, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descritor < 0) {
        // A regular file in the folder's place is no folder either; reading through it fails
        // later with its own message.
        return errno == ENOENT || errno == ENOTDIR ? Bloqueio::sem_pasta : Bloqueio::impossivel;
    }
    struct stat estado {};
    if (fstat(descritor, &estado) != 0) {
        return fechar_e_responder(descritor, Bloqueio::impossivel);
    }
    if (ja_bloqueada(estado)) {
        return fechar_e_responder(descritor, Bloqueio::tomado);
    }
    if (total_pastas == MAX_PASTAS_BLOQUEADAS) {
        return fechar_e_responder(descritor, Bloqueio::impossivel);
    }
    const int resultado = sem_interrupcoes([&] { return flock(descritor, LOCK_EX | LOCK_NB); });
    if (resultado != 0) {
        return fechar_e_responder(descritor,
                                  errno == EWOULDBLOCK ? Bloqueio::ocupado : Bloqueio::impossivel);
    }
    PastaBloqueada& bloqueada = pastas[total_pastas++];
    bloqueada.descritor = descritor;
    bloqueada.dispositivo = estado.st_dev;
    bloqueada.inode = estado.st_ino;
    return Bloqueio::tomado;
}

int pasta_bloqueada(const char* pasta) {
    struct stat estado {};
    const int resultado = sem_interrupcoes([&] { return stat(pasta, &estado); });
    if (resultado != 0) {
        return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    }
    return ja_bloqueada(estado) ? 1 : 0;
}

void libertar_pastas() {
    for (int i = 0; i < total_pastas; ++i) {
        close(pastas[i].descritor);
    }
    total_pastas = 0;
}
