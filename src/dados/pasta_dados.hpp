// pasta_dados: where the data lives, as this run holds it: the data files' paths, checked by the
// start-up's rules, their folders held open and locked.
//
// It gives the data files' paths, the start-up's checks, and the route to each data file that the
// load and the saves use: the folder it lives in, held open, and its name there. A save asks for
// each file's route again before it touches the file.
//
// It needs the paths room (every path is walked through folders held open), the locks, and the
// file reader's open.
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

// Takes the data folder for this run, before anything is read. It walks each data path once, one
// name at a time from the working folder, and applies three rules:
// - nothing on the way may belong to another user (not root): the data folder, a symbolic link on
//   the way, the folder a data file lives in, the data file itself;
// - the data folder and the folder of each data file, at the end of its links, are locked, and
//   held until fechar_pasta_dados;
// - no two data paths may be one file.
// Then it opens each data file found, for its load. True, or false with a message when the
// program must not go on (then nothing is held).
//
// A missing data folder is no refusal: there is nothing to lock, and every save will fail. Nor is
// a data path that cannot be walked (an error other than finding nothing): the rules pass it over,
// and its load fails where it would begin. When that is the data folder's path, the load fails at
// its first file, and nothing else is walked or locked.
bool abrir_pasta_dados();

// Gives up what abrir_pasta_dados and the checks since took: the locks, the open folders and files.
void fechar_pasta_dados();

// The load's open of a data file. It hands over the file that abrir_pasta_dados found and opened,
// once. Without a start-up since, or for a second load, it checks the file's route again as a save
// does, and opens the file found there. Abertura::aberto with *ficheiro filled (the caller closes
// it); Abertura::ausente when nothing lies at the end of the route; Abertura::ilegivel when the
// route could not be walked or is refused, or what lies there is no regular file or cannot be
// opened.
Abertura abrir_dados(FicheiroDados ficheiro, FicheiroAberto* ficheiro_aberto);

// What a save's first stat of the data folder's path found, before it looks at any file.
enum class Revisao {
    intacta, // the folder the run holds, and no name in it has changed since the run last knew
    mudada,  // the folder the run holds, but a name in it may have changed
    outra,   // not known to be the folder the run holds: each route must be walked again
    falhou,  // the stat failed (errno says why): no route can be checked
};

// Starts a save with one stat of the data folder's path. When it finds the folder the run holds,
// a folder of ours, each file the save writes there is checked by its name in it, and written
// through the folder held. It also tells whether a save that writes nothing may take its files
// by their held descriptors: Revisao::intacta, which needs that the run last knew the folder's
// times. Even a save that writes nothing makes this stat: a folder moved aside during an earlier
// save keeps the descriptor the run holds unchanged, and the path would name another folder.
Revisao rever_pasta_dados();

// Whether the save that rever_pasta_dados began may take this data file for unchanged by its held
// descriptor alone, without a stat of its path: the data folder is intacta, and the file's route
// is a plain name in it, with no symbolic link.
bool basta_o_descritor(FicheiroDados ficheiro);

// The route to a data file, as its last check left it.
struct Via {
    int pasta;        // the folder the file lives in at the end of its links, held open and
                      // locked; -1 when no folder lies there
    const char* nome; // the file's name in it
    bool existe;      // a regular file lies there
    struct stat estado;
};

// Checks the route to this data file by the rules of abrir_pasta_dados, before a save reads,
// copies or writes anything of it, and writes into *via the folder and the name that every later
// call of the save uses. With the data folder found as the run holds it and the file a plain name
// in it, that is one stat of the name; otherwise the path is walked again from the working folder.
// True when the save may go on. False, without a message, when the route now leads:
// - to something that is not a regular file (nothing there is no refusal);
// - to the file another data path last led to;
// - into a folder that another running program holds, or that cannot be locked;
// - through anything of another user's;
// or when a step of it cannot be looked at. A new folder reached so is locked, and held until
// fechar_pasta_dados.
bool verificar_para_gravar(FicheiroDados ficheiro, Via* via);

// The folder a data file lived in at its last check (-1: none), and that folder's path as the
// messages name it ("data", "data/../sincronizada").
int pasta_de(FicheiroDados ficheiro);
const char* texto_da_pasta(FicheiroDados ficheiro);

// The data folder, held open: where copies are made; -1 when there is none.
int pasta_de_dados();

// A data file this run has just renamed into place: renomeado is what fstat found of it right
// after, or null when nothing was found. Its route keeps it as the file there now.
void notar_renomeado(FicheiroDados ficheiro, const struct stat* renomeado);

// A copy this run has just put in the data folder, whose names have so changed.
void notar_copia();

// Ends the save that rever_pasta_dados began. When the save ended whole, the data folder's times
// are what the next save compares with: read again now (fstat of the folder held) when the save
// changed its names, else those its first stat found. When it failed, the next save looks at
// every file again. True, or false when that fstat failed (errno says why): the next save then
// looks at every file again too.
bool concluir_revisao(bool completa);
