// substituicao_ficheiros: durable writes: every file the program writes goes through a temporary
// file beside it, synced before it is put in place.
//
// It gives a file replaced alone, a group of them renamed in a given order, a whole copy under a
// free name, and the syncs of the files and folders that a save leaves as they are.
//
// A replacement writes the new bytes under a free temporary name in the final file's folder, puts
// them on the disk, and only then renames them over the final file. So the name names the old
// bytes or the new ones, never a part. Every call names its file relative to the folder's
// descriptor, never by a path walked again: a folder moved or replaced while a save runs cannot
// redirect a write, a rename or a removal. The new file takes its owner, bits, extended
// attributes and ACL from a model, normally the file it replaces.
//
// It needs the attributes room, the paths room (what identifies a file) and the retry room.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "ficheiros/atributos_ficheiros.hpp"
#include "ficheiros/caminhos.hpp"

#include <cstddef>
#include <sys/stat.h>

// How many names a numbered series has: name, name.1, ... name.999.
constexpr int TOTAL_NOMES_NUMERADOS = 1000;

// One replacement. Callers read only identidade, estado, com_estado, renomeada, duradoura and
// sem_atributos, and take the descriptor with tomar_descritor; the rest belongs to this module.
struct Substituicao {
    Identidade identidade;            // of the new file, once in place
    struct stat estado;               // of the new file, once in place, when com_estado
    bool com_estado;                  // fstat of the file in place answered
    int descritor;                    // of the temporary file, then of the file it became
    int pasta;                        // the folder every call names the files in
    bool renomeada;                   // the new file is in place
    bool duradoura;                   // and its folder is synced: a power loss keeps it
    bool incompleta;                  // the model's attributes could not be read or given,
                                      // or the kernel would not write it out: it is never
                                      // written, synced as done, nor put in place
    bool sem_atributos;               // it was given no extended attribute
    char nome[CAPACIDADE_NOME];       // of the file that receives the bytes, in pasta
    char temporario[CAPACIDADE_NOME]; // empty when no temporary file lies there
};

// Writes into nome, of CAPACIDADE_NOME bytes, the first of base+sufixo, base+sufixo.1, ...
// base+sufixo.999 at which nothing lies at all in the open folder pasta, not even a dangling
// link; only absence (e_ausencia) counts as nothing. False when none is free (errno EEXIST) or the
// names are too long (ENAMETOOLONG): nome then holds the first of them, when it fits; also false
// when a name could not be looked at: errno is that look's error and nome that name.
bool escolher_nome_livre(int pasta, const char* base, const char* sufixo, char* nome);

// Makes the record a replacement not yet under way, which abandonar_substituicao leaves alone.
void preparar_substituicao(Substituicao* substituicao);

// Starts replacing the file nome of the open folder pasta (which need not exist yet): creates a
// temporary file beside it under the first name of nome.tmp, nome.tmp.1, ... that is free or
// holds a leftover file that can be removed; only a name that something else occupies (a folder,
// a file that may not be removed) is passed over, and any other failure to create one stops the
// search. The temporary file takes the attributes of modelo, or those of a plain create in pasta
// when modelo is null. False when no temporary file could be made or its owner or permission bits
// could not be set: nothing is left behind. When the model's extended attributes or ACL could not
// be read, the replacement starts incompleta, and every step after this fails.
bool iniciar_substituicao(Substituicao* substituicao, int pasta, const char* nome,
                          const Modelo* modelo);

// Appends the bytes to the temporary file. False when they could not all be written, or the
// replacement is incompleta.
bool escrever_substituicao(Substituicao* substituicao, const char* bytes, size_t tamanho);

// Has the kernel start writing the temporary file out, so that the sync of another file before
// this one's overlaps with it. When the kernel refuses (an I/O error, no memory, no space), the
// replacement becomes incompleta: every step after this fails.
void adiantar_escrita(Substituicao* substituicao);

// Puts the temporary file on the disk; its descriptor stays open. False when the sync failed, or
// the replacement is incompleta.
bool sincronizar_substituicao(Substituicao* substituicao);

// Renames the synced temporary file over the final file, then notes the identity and the state
// that the file in place shows (com_estado false when fstat failed: the file is in place all the
// same). False when the rename failed.
bool concluir_substituicao(Substituicao* substituicao);

// The descriptor of the file a concluded replacement put in place, handed to the caller, who
// closes it; -1 when there is none to take.
int tomar_descritor(Substituicao* substituicao);

// Closes the descriptor not taken and removes the temporary file of a replacement that will not
// be concluded; does nothing more once it is concluded or abandoned.
void abandonar_substituicao(Substituicao* substituicao);

// Which step of a group failed.
struct FalhaGrupo {
    int posicao; // in the group, of the replacement whose rename failed, or whose folder's sync
    bool pasta;  // failed (then true)
};

// Renames the synced replacements into place in the order given. A folder is synced before a
// rename goes into another one, and the last at the end, so that no rename becomes durable
// before an earlier one; each replacement is marked duradoura once its folder is synced. True when
// every one is in place and durable; false, with *falha filled, at the first step that failed.
bool concluir_grupo(Substituicao* const ordem[], int total, FalhaGrupo* falha);

// Copies the first tamanho bytes of the open file origem (the size it had when it was opened: what
// another program appends meanwhile is no part of the copy; fewer, when it has fewer by then) to
// copia, a name in the open folder pasta at which nothing lies, through a temporary file beside it,
// and syncs the folder; the copy takes the attributes of modelo, and is put in place only where
// nothing lies yet: it never replaces a file. False when no whole copy was made (a read of origem
// failed, the model's attributes could not be read, something lies at copia by then, ...), then
// nothing is left at copia or at a temporary name; also false when the copy is in place but its
// folder could not be synced.
bool copiar_ficheiro(int origem, long long tamanho, const Modelo* modelo, int pasta,
                     const char* copia);

// Puts on the disk, each once, the open files ficheiros and the open folders pastas, then, when
// com_atual, the working folder, opened for it: what a save must make durable though it did not
// write it. A working folder that may be entered but not read (EACCES at its opening) is made
// durable by syncing the whole file system that holds pastas[0] instead. False at the first
// failure, with *falha the index of what failed: of a file, total_ficheiros plus that of a folder,
// or total_ficheiros plus total_pastas for the working folder.
bool sincronizar_existentes(const int ficheiros[], int total_ficheiros, const int pastas[],
                            int total_pastas, bool com_atual, int* falha);
