// campos_texto: the fixed text fields of the records: what a field may hold, how a text is copied
// into one.
//
// It needs nothing but the C library.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

// Whether a data file can carry this text as a field: a field must not be empty, and a comma
// would end it.
bool texto_gravavel(const char* texto);

// Copies texto into destino, cut to capacidade - 1 bytes, and terminates it.
void copiar_texto(char* destino, size_t capacidade, const char* texto);
