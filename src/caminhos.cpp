// caminhos: what a path leads to: the file at the end of its symbolic links, the folder it lives
// in, what identifies that file, and whose each step of the way is.
//
// A path is walked one link at a time, as the kernel would, so that each link on the way can be
// looked at before it is followed.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "caminhos.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int SALTOS_MAXIMOS = 40;

// One path followed through its symbolic links.
struct Caminhada {
    char atual[CAPACIDADE_CAMINHO]; // the path reached so far
    struct stat estado;             // of atual itself, not followed, when existe
    bool existe;
};

enum class Fim {
    chegou, // atual is the end of the links: no link, or nothing, lies there
    alheio, // atual is a link of another user's, not followed
    falhou, // the links loop, a path is too long, or a step cannot be looked at
};

bool copiar_caminho(char* destino, const char* caminho) {
    const size_t tamanho = strnlen(caminho, CAPACIDADE_CAMINHO);
    if (tamanho == CAPACIDADE_CAMINHO) {
        return false;
    }
    memcpy(destino, caminho, tamanho + 1);
    return true;
}

// Joins a link's target to the folder of the link, unless the target is absolute.
bool juntar_alvo(const char* ligacao, const char* alvo, char* destino) {
    const char* const barra = strrchr(ligacao, '/');
    int escritos = 0;
    if (alvo[0] == '/' || barra == nullptr) {
        escritos = snprintf(destino, CAPACIDADE_CAMINHO, "%s", alvo);
    } else {
        escritos = snprintf(destino, CAPACIDADE_CAMINHO, "%.*s/%s",
                            static_cast<int>(barra - ligacao), ligacao, alvo);
    }
    return escritos > 0 && escritos < CAPACIDADE_CAMINHO;
}

// Looks at atual without following it. False when it cannot be looked at; its absence is no
// failure.
bool olhar(Caminhada* caminhada) {
    caminhada->existe = lstat(caminhada->atual, &caminhada->estado) == 0;
    return caminhada->existe || errno == ENOENT;
}

// atual, a link, becomes the path of its target.
bool seguir(Caminhada* caminhada) {
    char alvo[CAPACIDADE_CAMINHO];
    const ssize_t tamanho = readlink(caminhada->atual, alvo, sizeof alvo - 1);
    if (tamanho < 0) {
        return false;
    }
    alvo[tamanho] = '\0';
    char proximo[CAPACIDADE_CAMINHO];
    if (!juntar_alvo(caminhada->atual, alvo, proximo)) {
        return false;
    }
    memcpy(caminhada->atual, proximo, strlen(proximo) + 1);
    return true;
}

bool de_outro(const struct stat& estado, uid_t utilizador) {
    return estado.st_uid != utilizador && estado.st_uid != 0;
}

// Follows atual through its links to their end. With ver_donos, stops at the first link that
// belongs to neither utilizador nor root, before following it.
Fim caminhar(Caminhada* caminhada, bool ver_donos, uid_t utilizador) {
    for (int salto = 0; salto <= SALTOS_MAXIMOS; ++salto) {
        if (!olhar(caminhada)) {
            return Fim::falhou;
        }
        if (!caminhada->existe || !S_ISLNK(caminhada->estado.st_mode)) {
            return Fim::chegou;
        }
        if (ver_donos && de_outro(caminhada->estado, utilizador)) {
            return Fim::alheio;
        }
        if (!seguir(caminhada)) {
            return Fim::falhou;
        }
    }
    errno = ELOOP;
    return Fim::falhou;
}

} // namespace

Identidade identidade_de(const struct stat& estado) {
    return Identidade{estado.st_dev, estado.st_ino, estado.st_size, estado.st_mtim};
}

int obter_identidade(const char* caminho, struct stat* estado, Identidade* identidade) {
    if (stat(caminho, estado) != 0) {
        return 0;
    }
    *identidade = identidade_de(*estado);
    return 1;
}

int identidades_iguais(const Identidade& a, const Identidade& b) {
    return mesmo_ficheiro(a, b) != 0 && a.tamanho == b.tamanho &&
                   a.modificacao.tv_sec == b.modificacao.tv_sec &&
                   a.modificacao.tv_nsec == b.modificacao.tv_nsec
               ? 1
               : 0;
}

int mesmo_ficheiro(const Identidade& a, const Identidade& b) {
    return a.dispositivo == b.dispositivo && a.inode == b.inode ? 1 : 0;
}

int resolver_ligacoes(const char* caminho, char* destino) {
    Caminhada caminhada;
    if (!copiar_caminho(caminhada.atual, caminho) ||
        caminhar(&caminhada, false, 0) != Fim::chegou) {
        return 0;
    }
    memcpy(destino, caminhada.atual, strlen(caminhada.atual) + 1);
    return 1;
}

void obter_pasta(const char* caminho, char* pasta) {
    const char* const barra = strrchr(caminho, '/');
    if (barra == nullptr) {
        memcpy(pasta, ".", 2);
    } else if (barra == caminho) {
        memcpy(pasta, "/", 2);
    } else {
        const size_t tamanho = static_cast<size_t>(barra - caminho);
        memcpy(pasta, caminho, tamanho);
        pasta[tamanho] = '\0';
    }
}

int procurar_alheio(const char* caminho, bool com_pasta, char* alheio) {
    const uid_t utilizador = geteuid();
    Caminhada caminhada;
    if (!copiar_caminho(caminhada.atual, caminho)) {
        return 0;
    }
    const Fim fim = caminhar(&caminhada, true, utilizador);
    if (fim == Fim::falhou) {
        return 0;
    }
    if (fim == Fim::alheio) {
        memcpy(alheio, caminhada.atual, strlen(caminhada.atual) + 1);
        return 1;
    }
    if (com_pasta) {
        obter_pasta(caminhada.atual, alheio);
        struct stat pasta {};
        if (stat(alheio, &pasta) == 0 && de_outro(pasta, utilizador)) {
            return 1;
        }
    }
    if (caminhada.existe && de_outro(caminhada.estado, utilizador)) {
        memcpy(alheio, caminhada.atual, strlen(caminhada.atual) + 1);
        return 1;
    }
    return 0;
}
