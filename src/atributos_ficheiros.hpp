// atributos_ficheiros: what a new file takes from the file it replaces or copies, so that the
// user's set-up outlives every save: owner and group, permission bits, extended attributes and
// the POSIX ACL.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

// The mode every new file is created with: until it has its final attributes, no one but its
// owner may open it.
constexpr mode_t MODO_CRIACAO = 0600;

// The file whose attributes a new file takes: its path, and what stat found there.
struct Modelo {
    const char* caminho;
    struct stat estado;
};

// Gives descritor, a file just created with MODO_CRIACAO in the folder pasta, its final
// attributes. With a model: its owner and group
// where the process may set them, and when the group cannot be kept, the group gets the bits that
// others have; its permission bits; then its extended attributes and ACL, where the file system
// and the process take them, the rest passed over. Without one (modelo null): what a plain create
// of mode 0666 gives there, that is the folder's default ACL, or else 0666 less the umask. 0 when
// the permission bits could not be set.
int dar_atributos(int descritor, const char* pasta, const Modelo* modelo);
