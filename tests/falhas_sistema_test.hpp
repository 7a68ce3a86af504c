// The fixture that the tests of the program's failing system calls share: the example data set,
// and the program run with calls made to fail under strace (-e inject).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "apoio.hpp"
#include "maquina.hpp"

#include <gtest/gtest.h>

using apoio::Requisito;
using apoio::TAREFA_CRIADA;

class FalhasSistema : public apoio::ProgramaNoExemplo {};
