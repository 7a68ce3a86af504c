// pasta_dados: where the data lives and what a run takes of it: the data paths, and the guard
// that keeps other users' files, other running programs and two paths to one file out.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

// The data files, in the order in which their tables are loaded: the waterings are replayed
// after the plants they name.
enum FicheiroDados { FICHEIRO_PLANTAS, FICHEIRO_REGAS, FICHEIRO_TAREFAS, TOTAL_FICHEIROS };

// The folder that holds the data files, and the folder that holds it, where the program runs.
constexpr const char* PASTA_DADOS = "data";
constexpr const char* PASTA_ATUAL = ".";

// The path of a data file ("data/plantas.csv"), relative to where the program runs.
const char* caminho_dados(FicheiroDados ficheiro);

// Takes the data folder for this run, before anything is read: refuses a data folder, a link on
// the way to a data file, the folder a data file lives in or a data file that belongs to another
// user (not root); locks the data folder and the folder of each data file at the end of its
// links, held until fechar_pasta_dados; refuses two data paths that are one file. Returns 1, or
// 0 with a message when the program must not go on (then nothing is held). A missing data folder
// is no refusal: there is nothing to lock, and every save will fail. A data path whose way cannot
// be looked at (an error other than finding nothing) is no refusal here either: the rules pass it
// over, caminho_verificado tells it, and its load fails where it would begin; when that is the
// data folder, the first data path is told so, and nothing else is checked or locked.
int abrir_pasta_dados();

// Gives up what abrir_pasta_dados took.
void fechar_pasta_dados();

// 1 when abrir_pasta_dados could look at every step of the way to this data file (or was not
// run); 0 when a look failed otherwise than by finding nothing: the file cannot be used, and its
// load must fail.
int caminho_verificado(FicheiroDados ficheiro);

// Before a save reads, copies or writes anything of this data file: resolves its path again,
// links followed, and judges the way by the rules of abrir_pasta_dados. 1 when the save may go
// on; 0, without a message, when the way now leads to something that is not a regular file
// (nothing there is no refusal), to the file another data path leads to, into a folder that
// another running program holds or that cannot be locked, or through anything of another user's,
// or when a step of it cannot be looked at. A new folder reached so that can be locked is locked,
// and held until fechar_pasta_dados.
int verificar_caminho(FicheiroDados ficheiro);
