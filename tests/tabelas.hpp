// Test support: the three tables as text, to compare whole states.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Every record of the three tables, one line each ("planta 1|Rosa|...", "rega ...",
// "tarefa ..."), as the registries hand them out, in table order.
std::string descrever_tabelas();
