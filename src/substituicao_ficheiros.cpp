// substituicao_ficheiros: a file replaced whole and durably, through a temporary file beside it.
//
// The order that makes it durable: the temporary file's bytes are synced before the rename that
// publishes them, and the directory is synced after it. A fuzzing build may skip every sync
// (HORTIVANTE_SEM_SINCRONIZAR): there the scratch files need not survive a power loss.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "substituicao_ficheiros.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char SUFIXO_TEMPORARIO[] = ".tmp";
// The temporary names tried after final.tmp: final.tmp.1 to final.tmp.999.
constexpr int OUTROS_TEMPORARIOS = 999;
// As many links as the kernel follows in one path.
constexpr int SALTOS_MAXIMOS = 40;

int sincronizar(int descritor) {
#ifdef HORTIVANTE_SEM_SINCRONIZAR
    (void)descritor;
    return 0;
#else
    return fsync(descritor);
#endif
}

// Joins a link's target to the directory of the link, unless the target is absolute.
bool seguir_ligacao(const char* ligacao, const char* alvo, char* destino) {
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

bool nome_temporario(const char* destino, int tentativa, char* nome) {
    const int escritos =
        tentativa == 0
            ? snprintf(nome, CAPACIDADE_CAMINHO, "%s%s", destino, SUFIXO_TEMPORARIO)
            : snprintf(nome, CAPACIDADE_CAMINHO, "%s%s.%d", destino, SUFIXO_TEMPORARIO, tentativa);
    return escritos > 0 && escritos < CAPACIDADE_CAMINHO;
}

int criar_exclusivo(const char* nome) {
    return open(nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Creates the temporary file under the first free name. The caller holds the data directory's
// lock, so a file already at a name is what a run cut short left there: it is removed. A name
// that cannot be freed (a directory) is passed over.
int criar_temporario(Substituicao* substituicao) {
    for (int tentativa = 0; tentativa <= OUTROS_TEMPORARIOS; ++tentativa) {
        if (!nome_temporario(substituicao->destino, tentativa, substituicao->temporario)) {
            return -1;
        }
        int descritor = criar_exclusivo(substituicao->temporario);
        if (descritor < 0 && errno == EEXIST && unlink(substituicao->temporario) == 0) {
            descritor = criar_exclusivo(substituicao->temporario);
        }
        if (descritor >= 0) {
            return descritor;
        }
        if (errno != EEXIST && errno != EISDIR && errno != EPERM) {
            return -1;
        }
    }
    return -1;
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
    return a.dispositivo == b.dispositivo && a.inode == b.inode && a.tamanho == b.tamanho &&
                   a.modificacao.tv_sec == b.modificacao.tv_sec &&
                   a.modificacao.tv_nsec == b.modificacao.tv_nsec
               ? 1
               : 0;
}

int resolver_ligacoes(const char* caminho, char* destino) {
    char atual[CAPACIDADE_CAMINHO];
    if (snprintf(atual, sizeof atual, "%s", caminho) >= CAPACIDADE_CAMINHO) {
        return 0;
    }
    for (int salto = 0; salto <= SALTOS_MAXIMOS; ++salto) {
        char alvo[CAPACIDADE_CAMINHO];
        const ssize_t tamanho = readlink(atual, alvo, sizeof alvo - 1);
        if (tamanho < 0) {
            // Not a link (EINVAL), or nothing there yet (ENOENT): this is the final file.
            if (errno != EINVAL && errno != ENOENT) {
                return 0;
            }
            memcpy(destino, atual, strlen(atual) + 1);
            return 1;
        }
        alvo[tamanho] = '\0';
        if (!seguir_ligacao(atual, alvo, destino)) {
            return 0;
        }
        memcpy(atual, destino, strlen(destino) + 1);
    }
    errno = ELOOP;
    return 0;
}

int iniciar_substituicao(Substituicao* substituicao, const char* caminho,
                         const struct stat* modelo) {
    substituicao->temporario[0] = '\0';
    substituicao->descritor = -1;
    if (resolver_ligacoes(caminho, substituicao->destino) == 0) {
        return 0;
    }
    const int descritor = criar_temporario(substituicao);
    if (descritor < 0) {
        substituicao->temporario[0] = '\0';
        return 0;
    }
    substituicao->descritor = descritor;
    if (modelo != nullptr) {
        // Owner first: a change of owner clears the set-user and set-group bits.
        if (fchown(descritor, modelo->st_uid, modelo->st_gid) != 0) {
            // Only a privileged process may give a file away; the bits below still hold.
        }
        if (fchmod(descritor, modelo->st_mode & 07777) != 0) {
            abandonar_substituicao(substituicao);
            return 0;
        }
    }
    return 1;
}

int escrever_substituicao(Substituicao* substituicao, const char* bytes, size_t tamanho) {
    while (tamanho > 0) {
        const ssize_t escritos = write(substituicao->descritor, bytes, tamanho);
        if (escritos < 0 && errno == EINTR) {
            continue;
        }
        if (escritos <= 0) {
            return 0;
        }
        bytes += escritos;
        tamanho -= static_cast<size_t>(escritos);
    }
    return 1;
}

void adiantar_escrita(Substituicao* substituicao) {
#ifdef HORTIVANTE_SEM_SINCRONIZAR
    (void)substituicao;
#else
    sync_file_range(substituicao->descritor, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

int fechar_substituicao(Substituicao* substituicao, Identidade* identidade) {
    struct stat estado {};
    const bool no_disco =
        sincronizar(substituicao->descritor) == 0 && fstat(substituicao->descritor, &estado) == 0;
    const bool fechado = close(substituicao->descritor) == 0;
    substituicao->descritor = -1;
    *identidade = identidade_de(estado);
    return no_disco && fechado ? 1 : 0;
}

int concluir_substituicao(Substituicao* substituicao) {
    if (rename(substituicao->temporario, substituicao->destino) != 0) {
        return 0;
    }
    substituicao->temporario[0] = '\0';
    return 1;
}

void abandonar_substituicao(Substituicao* substituicao) {
    if (substituicao->descritor >= 0) {
        close(substituicao->descritor);
        substituicao->descritor = -1;
    }
    if (substituicao->temporario[0] != '\0') {
        unlink(substituicao->temporario);
        substituicao->temporario[0] = '\0';
    }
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

int sincronizar_pasta(const char* pasta) {
#ifdef HORTIVANTE_SEM_SINCRONIZAR
    (void)pasta;
    return 1;
#else
    const int descritor = open(pasta, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descritor < 0) {
        return 0;
    }
    const bool sincronizada = fsync(descritor) == 0;
    return close(descritor) == 0 && sincronizada ? 1 : 0;
#endif
}
