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

// One path followed through its symbolic links, one name at a time, as the kernel follows it:
// a link may stand anywhere on the way, in a folder's place as well as at the end.
struct Caminhada {
    char feito[CAPACIDADE_CAMINHO]; // the names walked so far, no link among them
    char resto[CAPACIDADE_CAMINHO]; // the names still to walk
    struct stat estado;             // of the last name walked, not followed, when existe
    bool existe;
    int saltos;
};

enum class Fim {
    chegou, // feito is the end of the links: no link, or nothing, lies there
    alheio, // feito is a link of another user's, not followed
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

bool comecar(Caminhada* caminhada, const char* caminho) {
    caminhada->feito[0] = caminho[0] == '/' ? '/' : '\0';
    caminhada->feito[1] = '\0';
    caminhada->existe = true;
    caminhada->saltos = 0;
    return copiar_caminho(caminhada->resto, caminho);
}

// Takes the first name off resto into nome, passing over the slashes around it.
void tirar_nome(char* resto, char* nome) {
    const char* inicio = resto;
    while (*inicio == '/') {
        ++inicio;
    }
    size_t tamanho = 0;
    while (inicio[tamanho] != '\0' && inicio[tamanho] != '/') {
        ++tamanho;
    }
    memcpy(nome, inicio, tamanho);
    nome[tamanho] = '\0';
    const char* depois = inicio + tamanho;
    while (*depois == '/') {
        ++depois;
    }
    memmove(resto, depois, strlen(depois) + 1);
}

// feito and a name, with the slash between them.
bool juntar(const char* feito, const char* nome, char* destino) {
    const char* const separador = feito[0] == '\0' || strcmp(feito, "/") == 0 ? "" : "/";
    const int escritos = snprintf(destino, CAPACIDADE_CAMINHO, "%s%s%s", feito, separador, nome);
    return escritos > 0 && escritos < CAPACIDADE_CAMINHO;
}

// The link at candidato is replaced on the way by its target: resto becomes the target and what
// was left after the link, and an absolute target starts again from the root.
bool seguir(Caminhada* caminhada, const char* candidato) {
    char alvo[CAPACIDADE_CAMINHO];
    const ssize_t tamanho = readlink(candidato, alvo, sizeof alvo - 1);
    if (tamanho < 0) {
        return false;
    }
    alvo[tamanho] = '\0';
    char resto[CAPACIDADE_CAMINHO];
    const int escritos = snprintf(resto, sizeof resto, "%s%s%s", alvo,
                                  caminhada->resto[0] != '\0' ? "/" : "", caminhada->resto);
    if (escritos <= 0 || escritos >= CAPACIDADE_CAMINHO) {
        return false;
    }
    memcpy(caminhada->resto, resto, static_cast<size_t>(escritos) + 1);
    if (alvo[0] == '/') {
        memcpy(caminhada->feito, "/", 2);
    }
    return true;
}

bool de_outro(const struct stat& estado, uid_t utilizador) {
    return estado.st_uid != utilizador && estado.st_uid != 0;
}

// Where nothing lies at candidato, nothing beneath can be a link: the rest is the end as it
// stands.
Fim chegar_a_nada(Caminhada* caminhada, const char* candidato) {
    caminhada->existe = false;
    if (caminhada->resto[0] == '\0') {
        memcpy(caminhada->feito, candidato, strlen(candidato) + 1);
        return Fim::chegou;
    }
    return juntar(candidato, caminhada->resto, caminhada->feito) ? Fim::chegou : Fim::falhou;
}

// Walks the path to its end. With ver_donos, stops at the first link that belongs to neither
// utilizador nor root, before following it.
Fim caminhar(Caminhada* caminhada, bool ver_donos, uid_t utilizador) {
    while (caminhada->resto[0] != '\0') {
        char nome[CAPACIDADE_CAMINHO];
        char candidato[CAPACIDADE_CAMINHO];
        tirar_nome(caminhada->resto, nome);
        if (nome[0] == '\0' || strcmp(nome, ".") == 0) {
            continue;
        }
        if (!juntar(caminhada->feito, nome, candidato)) {
            return Fim::falhou;
        }
        struct stat estado {};
        if (lstat(candidato, &estado) != 0) {
            return errno == ENOENT ? chegar_a_nada(caminhada, candidato) : Fim::falhou;
        }
        if (!S_ISLNK(estado.st_mode)) {
            memcpy(caminhada->feito, candidato, strlen(candidato) + 1);
            caminhada->estado = estado;
            caminhada->existe = true;
            continue;
        }
        if (ver_donos && de_outro(estado, utilizador)) {
            memcpy(caminhada->feito, candidato, strlen(candidato) + 1);
            return Fim::alheio;
        }
        if (++caminhada->saltos > SALTOS_MAXIMOS) {
            errno = ELOOP;
            return Fim::falhou;
        }
        if (!seguir(caminhada, candidato)) {
            return Fim::falhou;
        }
    }
    if (caminhada->feito[0] == '\0') {
        memcpy(caminhada->feito, ".", 2);
    }
    return Fim::chegou;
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
    if (!comecar(&caminhada, caminho) || caminhar(&caminhada, false, 0) != Fim::chegou) {
        return 0;
    }
    memcpy(destino, caminhada.feito, strlen(caminhada.feito) + 1);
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
    if (!comecar(&caminhada, caminho)) {
        return 0;
    }
    const Fim fim = caminhar(&caminhada, true, utilizador);
    if (fim == Fim::falhou) {
        return 0;
    }
    if (fim == Fim::alheio) {
        memcpy(alheio, caminhada.feito, strlen(caminhada.feito) + 1);
        return 1;
    }
    if (com_pasta) {
        obter_pasta(caminhada.feito, alheio);
        struct stat pasta {};
        if (stat(alheio, &pasta) == 0 && de_outro(pasta, utilizador)) {
            return 1;
        }
    }
    if (caminhada.existe && de_outro(caminhada.estado, utilizador)) {
        memcpy(alheio, caminhada.feito, strlen(caminhada.feito) + 1);
        return 1;
    }
    return 0;
}

int obter_destino(const char* caminho, Destino* destino) {
    char final[CAPACIDADE_CAMINHO];
    if (resolver_ligacoes(caminho, final) == 0) {
        return 0;
    }
    struct stat estado {};
    destino->existe = stat(final, &estado) == 0;
    destino->nome[0] = '\0';
    if (!destino->existe) {
        if (errno != ENOENT) {
            return 0;
        }
        char pasta[CAPACIDADE_CAMINHO];
        obter_pasta(final, pasta);
        if (stat(pasta, &estado) != 0) {
            return 0;
        }
        const char* const barra = strrchr(final, '/');
        const char* const nome = barra != nullptr ? barra + 1 : final;
        memcpy(destino->nome, nome, strlen(nome) + 1);
    }
    destino->dispositivo = estado.st_dev;
    destino->inode = estado.st_ino;
    return 1;
}

int mesmo_destino(const Destino& a, const Destino& b) {
    return a.existe == b.existe && a.dispositivo == b.dispositivo && a.inode == b.inode &&
                   strcmp(a.nome, b.nome) == 0
               ? 1
               : 0;
}
