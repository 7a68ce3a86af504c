// A fault planted on purpose for the crash explorer to find: syncing a directory does nothing, so
// the renames of a save may be lost after its success was printed. Included into every source
// file of a scratch build (-include); never part of the program.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

inline bool e_pasta_plantada(int descritor) {
    struct stat estado {};
    return fstat(descritor, &estado) == 0 && S_ISDIR(estado.st_mode);
}

inline int fsync_plantado(int descritor) {
    return e_pasta_plantada(descritor) ? 0 : fsync(descritor);
}

inline int fdatasync_plantado(int descritor) {
    return e_pasta_plantada(descritor) ? 0 : fdatasync(descritor);
}

#define fsync fsync_plantado
#define fdatasync fdatasync_plantado
