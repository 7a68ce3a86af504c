// substituicao_ficheiros: files replaced whole and durably, each through a temporary file beside
// it, alone or as a group renamed into place in a given order; whole copies under a free name;
// and the syncs of the files and folders a save leaves as they are.
//
// A replacement writes the new bytes under a free temporary name in the final file's folder,
// puts them on the disk, and only then renames them over the final file, so that the path names
// the old bytes or the new ones, never a part. A path that is a symbolic link keeps being that
// link: the file at the end of its links is the one replaced. The new file takes its owner,
// bits, extended attributes and ACL from a model, normally the file it replaces.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "atributos_ficheiros.hpp"
#include "caminhos.hpp"

#include <cstddef>
#include <sys/stat.h>

// As many folders as one sincronizar_existentes may meet, those given and those the files live
// in together; it fails on one more.
constexpr int MAX_PASTAS_SINCRONIZADAS = 8;

// How many names a numbered series has: name, name.1, ... name.999.
constexpr int TOTAL_NOMES_NUMERADOS = 1000;

// One replacement. Callers read only identidade, renomeada and duradoura; the rest belongs to
// this module.
struct Substituicao {
    Identidade identidade;               // of the new file, once closed
    int descritor;                       // of the temporary file; -1 once closed
    bool renomeada;                      // the new file is in place
    bool duradoura;                      // and its folder is synced: a power loss keeps it
    bool incompleta;                     // the model's attributes could not be read or given,
                                         // or the kernel would not write it out: it is never
                                         // written, closed as done, nor put in place
    char destino[CAPACIDADE_CAMINHO];    // the file that receives the bytes, links resolved
    char temporario[CAPACIDADE_CAMINHO]; // empty when no temporary file lies there
};

// Writes into nome, of CAPACIDADE_CAMINHO bytes, the first of base+sufixo, base+sufixo.1, ...
// base+sufixo.999 at which nothing lies at all, not even a dangling link; only "no such file"
// (or a file in a folder's place) counts as nothing. 0 when none is free (errno EEXIST) or the
// names are too long (ENAMETOOLONG): nome then holds the first of them; also 0 when a name
// could not be looked at: errno is that look's error and nome that name.
int escolher_nome_livre(const char* base, const char* sufixo, char* nome);

// Makes the record a replacement not yet under way, which abandonar_substituicao leaves alone.
void preparar_substituicao(Substituicao* substituicao);

// Starts replacing the file that caminho names: resolves its links, and creates a temporary file
// beside the final file under the first name of final.tmp, final.tmp.1, ... that is free or
// holds a leftover file that can be removed; only a name that something else occupies (a folder,
// a file that may not be removed) is passed over, and any other failure to create one stops the
// search. The temporary file takes the attributes of modelo, or those of a plain create when
// modelo is null. 0 when no temporary file could be made or its permission bits could not be set:
// nothing is left behind. When the model's extended attributes or ACL could not be read, the
// replacement starts incompleta, and every step after this fails.
int iniciar_substituicao(Substituicao* substituicao, const char* caminho, const Modelo* modelo);

// Appends the bytes to the temporary file. 0 when they could not all be written, or the
// replacement is incompleta.
int escrever_substituicao(Substituicao* substituicao, const char* bytes, size_t tamanho);

// Has the kernel start writing the temporary file out, so that the syncs of several files that
// follow overlap. When the kernel refuses (an I/O error, no memory, no space), the replacement
// becomes incompleta: every step after this fails.
void adiantar_escrita(Substituicao* substituicao);

// Puts the temporary file on the disk and closes it, noting the identity that the final file
// will show once renamed. 0 when the sync or the close failed, or the replacement is incompleta.
int fechar_substituicao(Substituicao* substituicao);

// Renames the closed temporary file over the final file. 0 when the rename failed.
int concluir_substituicao(Substituicao* substituicao);

// Closes and removes the temporary file of a replacement that will not be concluded; does
// nothing once it is concluded or abandoned.
void abandonar_substituicao(Substituicao* substituicao);

// Which step of a group failed.
struct FalhaGrupo {
    int posicao;                    // in the group, of the replacement whose rename failed; or -1
    char pasta[CAPACIDADE_CAMINHO]; // when posicao is -1: the folder whose sync failed
};

// Renames the closed replacements into place in the order given. A folder is synced before a
// rename goes into another one, and the last at the end, so that no rename becomes durable
// before an earlier one; each replacement is marked duradoura once its folder is synced. 1 when
// every one is in place and durable; 0, with *falha filled, at the first step that failed.
int concluir_grupo(Substituicao* const ordem[], int total, FalhaGrupo* falha);

// Copies the open file origem, from its first byte, to copia (where nothing lies) through a
// temporary file, and syncs the copy's folder; the copy takes the attributes of modelo, and is put
// in place only where nothing lies yet: it never replaces a file. 0 when no whole copy was made (a
// read of origem failed, the model's attributes could not be read, something lies at copia by
// then, ...), then nothing is left at copia or at a temporary name; also 0 when the copy is in
// place but its folder could not be synced.
int copiar_ficheiro(int origem, const Modelo* modelo, const char* copia);

// Puts on the disk, each once, the files at caminhos (links followed), the folders they live in
// at the end of their links, and the folders pastas (MAX_PASTAS_SINCRONIZADAS folders at most):
// what a save must make durable though it did not write it. A folder that may be entered but not
// read (EACCES at its opening) is made durable by syncing the whole file system that holds
// pastas[0] instead. 0 at the first failure, with the file or folder, as given or as reached,
// written into falha (CAPACIDADE_CAMINHO bytes).
int sincronizar_existentes(const char* const caminhos[], int total_caminhos,
                           const char* const pastas[], int total_pastas, char* falha);
