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
// is no refusal: there is nothing to lock, and every save will fail.
int abrir_pasta_dados();

// Gives up what abrir_pasta_dados took.
void fechar_pasta_dados();
