// ficheiros_dados: the three tables kept on disk as comma-separated files under data/.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

// Takes an exclusive lock on the data directory, held until libertar_pasta_dados. Returns 1 when
// it is held or there is no data directory; 0, with a message, when another running program
// holds it.
int bloquear_pasta_dados();

// Gives up the lock of bloquear_pasta_dados, if one is held.
void libertar_pasta_dados();

// Empties each table whose file can be opened and replays its records through the registries.
// A file that stops short or has refused records is copied first, to a copy that replaces no
// other. Returns 1, or 0, with a message, when the program must not go on: a data file exists but
// cannot be read or is not a regular file, or a copy that was needed could not be made.
int carregar_dados();

// Writes the files whose bytes change (or that are no longer the files last read or written),
// each through a temporary file renamed over it; a file that is a symbolic link keeps being one.
// Returns 1, with a confirmation; 0, with a message naming the file, when any step fails: no file
// is replaced by a save that fails before its renames.
int guardar_dados();
