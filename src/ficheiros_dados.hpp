// ficheiros_dados: the three tables kept on disk: each data file loaded by replaying its records,
// copied before what it held could be lost, and all three saved as one step that replaces only
// the files whose bytes change.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

// Empties each table whose file can be opened and replays its records through the registries.
// A file that stops short or has refused records is copied first, to a copy that replaces no
// other. Each file is read up to the size it had when it was opened. Returns 1, or 0, with a
// message, when the program must not go on: a data file exists but cannot be read or is not a
// regular file, or a copy that was needed could not be made; 0 without a word when a signal that
// ends the session stopped the start-up, before a file or at a block of one or of its copy (a
// copy cut so leaves nothing; one already made stays).
int carregar_dados();

// Writes the files whose bytes change (or that are no longer the files last read or written),
// each through a temporary file renamed over it; a file that is a symbolic link keeps being one.
// A file that another program changed since is copied first. The first save of a run that
// succeeds has also put on the disk every data file it did not write, and the folders they live
// in. Returns 1, with a confirmation; 0, with a message naming the file, when any step fails: no
// file is replaced by a save that fails before its renames.
int guardar_dados();
