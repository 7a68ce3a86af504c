// pasta_dados: where the data lives and what a run takes of it: the data paths, the guard that
// keeps other users' files, other running programs and two paths to one file out, and the way to
// each data file as last judged, held open for the load and the saves to use.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "ficheiros/leitura_ficheiros.hpp"

#include <sys/stat.h>

// The data files, in the order in which their tables are loaded: the waterings are replayed
// after the plants they name.
enum FicheiroDados { FICHEIRO_PLANTAS, FICHEIRO_REGAS, FICHEIRO_TAREFAS, TOTAL_FICHEIROS };

// The folder that holds the data files, and the folder that holds it, where the program runs.
constexpr const char* PASTA_DADOS = "data";
constexpr const char* PASTA_ATUAL = ".";

// The path of a data file ("data/plantas.csv"), relative to where the program runs, and its name
// in the data folder ("plantas.csv").
const char* caminho_dados(FicheiroDados ficheiro);
const char* nome_dados(FicheiroDados ficheiro);

// Takes the data folder for this run, before anything is read: walks each data path once, one
// name at a time from the working folder, and refuses a data folder, a link on the way to a data
// file, the folder a data file lives in or a data file that belongs to another user (not root);
// locks the data folder and the folder of each data file at the end of its links, held until
// fechar_pasta_dados; refuses two data paths that are one file; and opens each data file found,
// for its load. True, or false with a message when the program must not go on (then nothing is
// held). A missing data folder is no refusal: there is nothing to lock, and every save will fail.
// A data path whose way cannot be walked (an error other than finding nothing) is no refusal here
// either: the rules pass it over, and its load fails where it would begin; when that is the data
// folder's, the first data path fails so, and nothing else is walked or locked.
bool abrir_pasta_dados();

// Gives up what abrir_pasta_dados and the judgements since took.
void fechar_pasta_dados();

// The load's open of a data file: the file abrir_pasta_dados found and opened, handed over once;
// else (no start-up since, or a second load) its way judged again now as a save judges it, and
// the file found there opened. Abertura::aberto with *ficheiro filled (the caller closes it),
// Abertura::ausente when nothing lies at the end of the way, Abertura::ilegivel when the way
// could not be walked, is refused, or what lies there is no regular file or cannot be opened.
Abertura abrir_dados(FicheiroDados ficheiro, FicheiroAberto* ficheiro_aberto);

// What a save's first look at the data folder found, before it looks at any file.
enum class Revisao {
    intacta, // the folder the run holds, and no name in it has changed since the run last knew
    mudada,  // the folder the run holds, but a name in it may have changed
    outra,   // not known to be the folder the run holds: each way must be walked again
    falhou,  // the look failed (errno says why): no way can be judged
};

// Starts a save: looks once at the data folder's path, which judges the way to it (the folder the
// run holds, a folder, ours: every file a save writes in it is then judged by its name there, and
// written through the folder held) and tells whether a save that writes nothing may take its
// files by their held descriptors. Revisao::intacta needs that the run last knew the folder's
// times. Even a save that writes nothing looks: a folder moved aside during an earlier save keeps
// the descriptor the run holds unchanged, and the path would name another folder unseen.
Revisao rever_pasta_dados();

// Whether the save that rever_pasta_dados began may take this data file for unchanged by its
// held descriptor alone, with no look at a path: the data folder is intacta, and the file's way
// is a name in it, with no link.
bool sem_olhar(FicheiroDados ficheiro);

// The way to a data file, as a judgement left it.
struct Via {
    int pasta;        // the folder the file lives in at the end of its links, held open and
                      // locked; -1 when no folder lies there
    const char* nome; // the file's name in it
    bool existe;      // a regular file lies there
    struct stat estado;
};

// Before a save reads, copies or writes anything of this data file: judges its way by the rules of
// abrir_pasta_dados, and writes into *via the folder and the name that every later call of the
// save uses. With the data folder found as the run holds it and the file a name in it, that is one
// look at the file; otherwise the path is walked again from the working folder. True when the save
// may go on; false, without a message, when the way now leads to something that is not a regular
// file (nothing there is no refusal), to the file another data path last led to, into a folder that
// another running program holds or that cannot be locked, or through anything of another user's,
// or when a step of it cannot be looked at. A new folder reached so that can be locked is locked,
// and held until fechar_pasta_dados.
bool julgar_para_gravar(FicheiroDados ficheiro, Via* via);

// The folder a data file lived in at its last judgement (-1: none), and that folder's path as the
// messages name it ("data", "data/../sincronizada").
int pasta_de(FicheiroDados ficheiro);
const char* texto_da_pasta(FicheiroDados ficheiro);

// The data folder, held open: where copies are made; -1 when there is none.
int pasta_de_dados();

// A data file this run has just renamed into place: renomeado is what fstat found of it right
// after, or null when nothing was found. The way's judgement keeps it as the file there now.
void notar_renomeado(FicheiroDados ficheiro, const struct stat* renomeado);

// A copy this run has just put in the data folder, whose names have so changed.
void notar_copia();

// Ends the save that rever_pasta_dados began. When it ended whole, having looked at every data
// file or kept it by its descriptor, the data folder's times are what the next save compares
// with: read again now (fstat of the folder held) when the save changed its names, else those
// its first look found. When it failed, the next save looks at every file again. True, or false
// when that fstat failed (errno says why): the next save then looks at every file again too.
bool concluir_revisao(bool completa);
