// A fault planted on purpose for the crash explorer to find: the folder of a copy is not synced
// once the copy is put in place, so a power loss may lose the copy's name while a save that
// follows it in another folder (through a linked data file) keeps the new file that the copy was
// made to stand beside. Included into every source file of a scratch build (-include); never part
// of the program.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A copy has just been put in place (a rename that replaces nothing, or a link), and its folder's
// sync is the next sync of a folder.
inline bool copia_por_sincronizar_plantada = false;

inline int renameat2_plantado(int pasta_origem, const char* origem, int pasta_destino,
                              const char* destino, unsigned int opcoes) {
    const int resultado = renameat2(pasta_origem, origem, pasta_destino, destino, opcoes);
    if (resultado == 0 && (opcoes & RENAME_NOREPLACE) != 0) {
        copia_por_sincronizar_plantada = true;
    }
    return resultado;
}

inline int link_plantado(const char* origem, const char* destino) {
    const int resultado = link(origem, destino);
    copia_por_sincronizar_plantada = copia_por_sincronizar_plantada || resultado == 0;
    return resultado;
}

inline int linkat_plantado(int pasta_origem, const char* origem, int pasta_destino,
                           const char* destino, int opcoes) {
    const int resultado = linkat(pasta_origem, origem, pasta_destino, destino, opcoes);
    copia_por_sincronizar_plantada = copia_por_sincronizar_plantada || resultado == 0;
    return resultado;
}

// The copy's folder sync left out: the first sync of a folder after a copy does nothing.
inline bool sincronizacao_saltada_plantada(int descritor) {
    struct stat estado {};
    if (copia_por_sincronizar_plantada && fstat(descritor, &estado) == 0 &&
        S_ISDIR(estado.st_mode)) {
        copia_por_sincronizar_plantada = false;
        return true;
    }
    return false;
}

inline int fsync_plantado(int descritor) {
    return sincronizacao_saltada_plantada(descritor) ? 0 : fsync(descritor);
}

inline int fdatasync_plantado(int descritor) {
    return sincronizacao_saltada_plantada(descritor) ? 0 : fdatasync(descritor);
}

#define renameat2 renameat2_plantado
#define link link_plantado
#define linkat linkat_plantado
#define fsync fsync_plantado
#define fdatasync fdatasync_plantado
