// atributos_ficheiros: what a new file takes from the file it replaces or copies: owner, group,
// permission bits, extended attributes, the POSIX ACL.
//
// The user's set-up of a data file outlives every save. It reads the model's attributes through
// its descriptor, and needs only the retry room.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

// The mode every new file is created with: until it has its final attributes, no one but its
// owner may open it.
constexpr mode_t MODO_CRIACAO = 0600;

// What became of the attributes that dar_atributos gives.
enum class Atribuicao {
    feita,      // the file has them
    sem_bits,   // its owner (for a reason other than the lack of a right) or its permission bits
                // could not be set
    incompleta, // the model's extended attributes or ACL (or, without a model, the folder's
                // default ACL) could not be read whole, or the file could not be given them:
                // the file lacks some
};

// The file whose attributes a new file takes: open (for reading or writing: its attributes are read
// through the descriptor), and what fstat or a stat found of it.
struct Modelo {
    int descritor;
    struct stat estado;
    bool sem_atributos; // known to hold no extended attribute, as given: its list is not read
};

// Gives descritor, a file just created with MODO_CRIACAO in the open folder pasta, its final
// attributes.
// - With a model: its owner and group, where the process has the right to set them; when the
//   group cannot be kept, the group gets the bits that others have. Then its permission bits, then
//   its extended attributes and ACL.
// - Without one (modelo null): what a plain create of mode 0666 gives there, that is the folder's
//   default ACL, or else 0666 less the umask.
//
// Only a file system without attributes, and an attribute removed while it is read, count as
// none. Any other failure to read them, and any failure to give one that the file does not hold
// already, is Atribuicao::incompleta, never an empty set. A change of owner or group that fails
// for any reason but the lack of a right (EPERM) is Atribuicao::sem_bits, like bits that cannot
// be set. On Atribuicao::feita, *sem_atributos tells whether the file was given no extended
// attribute at all (its model held none, or the folder had no default ACL): it may then stand as
// a model known to hold none for as long as it is not changed.
Atribuicao dar_atributos(int descritor, int pasta, const Modelo* modelo, bool* sem_atributos);
