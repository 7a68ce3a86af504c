// ficheiros_dados: the three tables kept in their data files: loaded at start-up, saved after
// each command that may change them.
//
// It gives carregar_dados, guardar_dados and each record's list of fields. It needs the three
// registries, whose operations every record goes through, and the rooms of dados/ and ficheiros/.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "dados/registos_csv.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

#include <cstddef>

// Each record's fields, in line order: the one list that reading, writing and the line widths
// follow, in the program and in its tests.
inline constexpr Campo CAMPOS_PLANTA[] = {
    {offsetof(Planta, id), 0},
    {offsetof(Planta, nome), sizeof(Planta::nome)},
    {offsetof(Planta, especie), sizeof(Planta::especie)},
    {offsetof(Planta, data_plantio), sizeof(Planta::data_plantio)},
    {offsetof(Planta, intervalo_rega), 0},
    {offsetof(Planta, ultima_rega), 0},
};
inline constexpr Campo CAMPOS_REGA[] = {
    {offsetof(Rega, id), 0},
    {offsetof(Rega, id_planta), 0},
    {offsetof(Rega, data), 0},
    {offsetof(Rega, quantidade_ml), 0},
};
inline constexpr Campo CAMPOS_TAREFA[] = {
    {offsetof(Tarefa, id), 0},
    {offsetof(Tarefa, descricao), sizeof(Tarefa::descricao)},
    {offsetof(Tarefa, data_prevista), 0},
    {offsetof(Tarefa, concluida), 0},
};

// Loads the three data files in turn: empties each table whose file can be opened, then hands its
// records to the registry. Each file is read up to the size it had when it was opened. A file that
// stops short, or whose registry refused records, is copied first, to a copy that replaces no
// other.
//
// Returns 1 when every file was loaded or is missing. Returns 0, with a message, when the program
// must not go on: a data file exists but cannot be read or is not a regular file, or a copy that
// was needed could not be made. Returns 0 without a word when a signal that ends the session
// stopped the start-up, before a file or at a block of one or of its copy; a copy cut so leaves
// nothing, one already made stays.
int carregar_dados();

// Writes the files whose bytes change, or that are no longer the files last read or written, each
// through a temporary file renamed over it; a file that is a symbolic link stays one. A file that
// another program changed since is copied first. The first save of a run that succeeds also puts
// on the disk every data file it did not write, and the folders they live in.
//
// Returns 1, with a confirmation. Returns 0, with a message naming the file, when any step fails;
// a save that fails before its renames replaces no file.
int guardar_dados();
