// Test support: the three tables copied out and compared, or written as text, to compare whole
// states, and records read from memory into them by the program's own lists of fields.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

#include <cstddef>
#include <string>

// Every record of the three tables, in table order, as the registries hand them out. Copied
// without the heap: the fuzz targets compare two on every input, and a text description of full
// tables costs more than the load itself under the sanitizers.
struct Fotografia {
    int plantas;
    int regas;
    int tarefas;
    Planta planta[MAX_PLANTAS];
    Rega rega[MAX_REGAS];
    Tarefa tarefa[MAX_TAREFAS];
};

// Copies the tables as they stand into *fotografia.
void fotografar_tabelas(Fotografia* fotografia);

// Whether two copies hold the same records, field by field.
bool iguais(const Fotografia& a, const Fotografia& b);

// Every record of the three tables, one line each ("planta 1|Rosa|...", "rega ...",
// "tarefa ..."), as the registries hand them out, in table order.
std::string descrever_tabelas();

// Reads the records of a data file's bytes from memory, as a load reads them from the file, and
// hands each to its registry's operation as a load does, up to the first record that cannot be
// read in full. tabela is the file's place among the data files: 0 the plants, 1 the waterings,
// 2 the tasks.
void repor_de_memoria(int tabela, const char* bytes, size_t tamanho);

// The widest line of a data file's records by the file format's rule, with the same place
// numbers: every field at its widest, the commas and the line feed. The program's buffer for a
// file holds its table's capacity of such lines.
int largura_da_linha(int tabela);
