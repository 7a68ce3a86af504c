// Test support: the three tables copied out and compared, or written as text, to compare whole
// states. The one place where the tests and the fuzz support list each record's fields.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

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
