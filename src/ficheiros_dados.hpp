// ficheiros_dados: the three tables kept on disk as comma-separated files under data/.
#pragma once

// Takes an exclusive lock on the data directory, held until libertar_pasta_dados. Returns 1 when
// it is held or there is no data directory; 0, with a message, when another running program
// holds it.
int bloquear_pasta_dados();

// Gives up the lock of bloquear_pasta_dados, if one is held.
void libertar_pasta_dados();

// Empties each table whose file can be opened and replays its records through the registries.
// A file that stops short or has refused records is copied to a .bak first. Returns 1, or 0,
// with a message, when a data file exists but cannot be read: the program must then not save.
int carregar_dados();

// Writes the three tables to temporary files, then renames all three over the data files.
// Returns 1, with a confirmation; 0, with a message naming the file, when any step fails: the
// files not yet renamed over then keep their old contents.
int guardar_dados();
