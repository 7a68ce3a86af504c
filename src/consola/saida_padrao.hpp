// saida_padrao: standard output written whole, so that an interrupted write or the pause of an
// output left non-blocking by another program never loses a message.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

// Makes stdout write through this module, buffered as the C library would buffer it (by line at
// a terminal, by block elsewhere). Called before anything is written; a second call does
// nothing. When the stream cannot be made, stdout is left as it was.
void abrir_saida_padrao();
