// A fault planted on purpose for the crash explorer to find: a file's sync happens only after the
// rename that puts it in place, so a power loss between the two may leave a data file empty or
// zero-filled. Included into every source file of a scratch build (-include); never part of the
// program.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

inline bool e_ficheiro_plantado(int descritor) {
    struct stat estado {};
    return fstat(descritor, &estado) == 0 && S_ISREG(estado.st_mode);
}

inline int fsync_plantado(int descritor) {
    return e_ficheiro_plantado(descritor) ? 0 : fsync(descritor);
}

inline int fdatasync_plantado(int descritor) {
    return e_ficheiro_plantado(descritor) ? 0 : fdatasync(descritor);
}

inline void sincronizar_depois_plantado(int pasta, const char* caminho) {
    const int descritor = openat(pasta, caminho, O_RDONLY | O_CLOEXEC);
    if (descritor >= 0) {
        fsync(descritor);
        close(descritor);
    }
}

inline int rename_plantado(const char* origem, const char* destino) {
    const int resultado = rename(origem, destino);
    if (resultado == 0) {
        sincronizar_depois_plantado(AT_FDCWD, destino);
    }
    return resultado;
}

inline int renameat_plantado(int pasta_origem, const char* origem, int pasta_destino,
                             const char* destino) {
    const int resultado = renameat(pasta_origem, origem, pasta_destino, destino);
    if (resultado == 0) {
        sincronizar_depois_plantado(pasta_destino, destino);
    }
    return resultado;
}

#define fsync fsync_plantado
#define fdatasync fdatasync_plantado
#define rename rename_plantado
#define renameat renameat_plantado
