// substituicao_ficheiros: a file replaced whole and durably, through a temporary file beside it.
//
// A replacement writes the new bytes under a free temporary name in the final file's directory,
// puts them on the disk, and only then renames them over the final file, so that the path names
// the old bytes or the new ones, never a part. A path that is a symbolic link keeps being that
// link: the file at the end of its links is the one replaced. Owner and permission bits are
// taken from a model, normally the file being replaced.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <climits>
#include <cstddef>
#include <sys/stat.h>

// The room for any path a replacement works on, terminator included.
constexpr int CAPACIDADE_CAMINHO = PATH_MAX;

// What tells, without reading it, that a path still names the same unchanged file.
struct Identidade {
    dev_t dispositivo;
    ino_t inode;
    off_t tamanho;
    timespec modificacao;
};

// One replacement under way.
struct Substituicao {
    char destino[CAPACIDADE_CAMINHO];    // the file that receives the bytes, links resolved
    char temporario[CAPACIDADE_CAMINHO]; // empty once renamed or removed
    int descritor;                       // of the temporary file; -1 once closed
};

// The identity of the file that estado describes.
Identidade identidade_de(const struct stat& estado);

// Fills *estado and *identidade from the file that caminho names, links followed. 0 when
// nothing is there (or it cannot be looked at).
int obter_identidade(const char* caminho, struct stat* estado, Identidade* identidade);

// 1 when both identify the same file with the same size and modification time.
int identidades_iguais(const Identidade& a, const Identidade& b);

// Follows caminho through its symbolic links to the file that finally holds the bytes (which
// need not exist yet), a relative target being taken from its link's directory, and writes that
// path into destino, of CAPACIDADE_CAMINHO bytes. 0 when the links loop or a path is too long.
int resolver_ligacoes(const char* caminho, char* destino);

// Starts replacing the file that caminho names: resolves its links, and creates a temporary file
// beside the final file under the first name of final.tmp, final.tmp.1, ... that is free or
// holds a leftover file that can be removed. The temporary file gets the owner (where the process
// may set it) and the permission bits of *modelo, or 0666 less the umask when modelo is null.
// 0 when no temporary file could be made: nothing is left behind.
int iniciar_substituicao(Substituicao* substituicao, const char* caminho,
                         const struct stat* modelo);

// Appends the bytes to the temporary file. 0 when they could not all be written.
int escrever_substituicao(Substituicao* substituicao, const char* bytes, size_t tamanho);

// Has the kernel start writing the temporary file out, so that the syncs of several files that
// follow overlap. Nothing is promised, so nothing can fail.
void adiantar_escrita(Substituicao* substituicao);

// Puts the temporary file on the disk and closes it; *identidade is what the final file will show
// once renamed. 0 when the sync or the close failed.
int fechar_substituicao(Substituicao* substituicao, Identidade* identidade);

// Renames the closed temporary file over the final file. 0 when the rename failed.
int concluir_substituicao(Substituicao* substituicao);

// Closes and removes the temporary file of a replacement that will not be concluded; does
// nothing once it is concluded or abandoned.
void abandonar_substituicao(Substituicao* substituicao);

// Writes into pasta, of CAPACIDADE_CAMINHO bytes, the directory that holds caminho: "data" for
// "data/plantas.csv", "." for a bare name, "/" for a file at the root.
void obter_pasta(const char* caminho, char* pasta);

// Puts the directory's entries on the disk, so that a rename into it survives a power loss. 0 on
// failure.
int sincronizar_pasta(const char* pasta);
