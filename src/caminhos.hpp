// caminhos: what a path leads to: the file at the end of its symbolic links, the folder it lives
// in, what identifies that file, and whose each step of the way is.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <climits>
#include <sys/stat.h>

// The room for any path these functions work on, terminator included.
constexpr int CAPACIDADE_CAMINHO = PATH_MAX;

// What tells, without reading it, that a path still names the same unchanged file.
struct Identidade {
    dev_t dispositivo;
    ino_t inode;
    off_t tamanho;
    timespec modificacao;
};

// The identity of the file that estado describes.
Identidade identidade_de(const struct stat& estado);

// Fills *estado and *identidade from the file that caminho names, links followed, and returns 1.
// 0 when nothing is there (ENOENT, or a file in a folder's place: ENOTDIR); -1 when it cannot be
// looked at (any other error, errno says which).
int obter_identidade(const char* caminho, struct stat* estado, Identidade* identidade);

// Whether the error of a failed look means that nothing lies at the path: "no such file", or a
// file standing in the place of a folder on the way.
bool e_ausencia(int erro);

// 1 when both identify the same file with the same size and modification time.
int identidades_iguais(const Identidade& a, const Identidade& b);

// 1 when both identify the same file, whatever its size and time: the same device and inode.
int mesmo_ficheiro(const Identidade& a, const Identidade& b);

// Follows caminho through the symbolic links at its end to the file that finally holds the bytes
// (which need not exist yet), a relative target being taken from its link's folder, and writes
// that path into destino, of CAPACIDADE_CAMINHO bytes: its last name is no link, and a link in a
// folder's place on the way is left for the kernel to follow. 0 when the links loop, a path is
// too long or a step cannot be looked at (errno says why); nothing there, or a file in a folder's
// place, is no failure.
int resolver_ligacoes(const char* caminho, char* destino);

// What a path leads to, so that two paths can be told to lead to one file, also to one that does
// not exist yet: that file's device and inode, or else those of the folder that would hold it,
// and the name it would have there.
struct Destino {
    bool existe;
    mode_t modo; // of the file, when it exists
    dev_t dispositivo;
    ino_t inode;
    char nome[CAPACIDADE_CAMINHO]; // when it does not exist
};

// Fills *destino for final, a path whose links resolver_ligacoes followed, and returns 1. 0 when
// neither the file nor the folder that would hold it is there; -1 when either cannot be looked at
// (an error other than the absence that e_ausencia tells).
int obter_destino(const char* final, Destino* destino);

// 1 when both lead to one file.
int mesmo_destino(const Destino& a, const Destino& b);

// Writes into pasta, of CAPACIDADE_CAMINHO bytes, the folder that holds caminho: "data" for
// "data/plantas.csv", "." for a bare name, "/" for a file at the root.
void obter_pasta(const char* caminho, char* pasta);

// Looks at caminho as the program will use it: each symbolic link on the way, in a folder's
// place as well as at the end, before it is followed, then, when
// com_pasta, the folder at the end of the links, then whatever lies at that end. The first of
// them that belongs to a user other than the effective one and other than root is written, as
// reached ("data", "data/plantas.csv", "data/reais"), into alheio, of CAPACIDADE_CAMINHO bytes,
// and the result is 1. 0 when none does. -1, with caminho written into alheio (nothing, when
// caminho itself does not fit), when the walk
// cannot be finished: the links loop, the path walked grows too long to be looked at step by step
// (the kernel follows it still), or a step cannot be looked at for any reason but the absence
// that e_ausencia tells. Such a path cannot be checked, and must not be used.
int procurar_alheio(const char* caminho, bool com_pasta, char* alheio);
