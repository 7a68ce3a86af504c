// substituicao_ficheiros: files replaced whole and durably, each through a temporary file beside
// it, alone or as a group renamed into place in a given order; whole copies under a free name;
// and the syncs of the files and folders a save leaves as they are.
//
// The order that makes a replacement durable: the temporary file's bytes are synced before the
// rename that publishes them, and the folder is synced after it. A fuzzing build may skip every
// sync (HORTIVANTE_SEM_SINCRONIZAR): there the scratch files need not survive a power loss.
//
// Paths and replacements worked on are static, not in call frames: the program keeps to a small
// stack, and none of these functions is entered again while it runs. The paths lie in one area:
// the syncs of what a save leaves, a group's renames and the folder of a new file never run at
// once, and each takes its paths from the first ones.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "substituicao_ficheiros.hpp"

#include "atributos_ficheiros.hpp"
#include "chamadas_sistema.hpp"
#include "leitura_ficheiros.hpp"
#include "regras_texto.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {

constexpr char SUFIXO_TEMPORARIO[] = ".tmp";

// The block in which a copy is read: its own, static, so that no call frame holds it.
constexpr int BLOCO_COPIA = 32768;
char bloco_copia[BLOCO_COPIA];

// This module's paths: see the top of this file.
char rascunho[2 + MAX_PASTAS_SINCRONIZADAS][CAPACIDADE_CAMINHO];

#ifdef HORTIVANTE_SEM_SINCRONIZAR
constexpr bool SINCRONIZAR = false;
#else
constexpr bool SINCRONIZAR = true;
#endif

int sincronizar(int descritor) {
#ifdef HORTIVANTE_SEM_SINCRONIZAR
    (void)descritor;
    return 0;
#else
    return sem_interrupcoes([descritor] { return fsync(descritor); });
#endif
}

// A close interrupted by a signal has still closed the descriptor, and a sync before it has
// already put the file on the disk: only another error is a failure.
bool fechar(int descritor) {
    return close(descritor) == 0 || errno == EINTR;
}

int abrir_caminho(const char* caminho, int opcoes, mode_t modo) {
    return sem_pausas([=] { return open(caminho, opcoes, modo); });
}

int abrir_para_sincronizar(const char* caminho, int opcoes) {
    return abrir_caminho(caminho, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | opcoes, 0);
}

// Opens what caminho names, without waiting on a FIFO, and puts it on the disk. 0 on success,
// else the error of the open, the sync or the close.
int sincronizar_caminho(const char* caminho, int opcoes) {
#ifdef HORTIVANTE_SEM_SINCRONIZAR
    (void)caminho;
    (void)opcoes;
    return 0;
#else
    const int descritor = abrir_para_sincronizar(caminho, opcoes);
    if (descritor < 0) {
        return errno;
    }
    const int erro = sincronizar(descritor) == 0 ? 0 : errno;
    if (!fechar(descritor) && erro == 0) {
        return errno;
    }
    return erro;
#endif
}

// Puts the folder's entries on the disk, so that a rename into it survives a power loss.
bool sincronizar_pasta(const char* pasta) {
    return sincronizar_caminho(pasta, O_DIRECTORY) == 0;
}

// Puts on the disk everything of the file system that holds pasta: what syncs a folder that may
// be entered but not read, and so cannot be opened to be synced alone.
bool sincronizar_sistema(const char* pasta) {
    const int descritor = abrir_para_sincronizar(pasta, O_DIRECTORY);
    if (descritor < 0) {
        return false;
    }
    const bool sincronizado = syncfs(descritor) == 0;
    return fechar(descritor) && sincronizado;
}

// The name of this number in the series: base+sufixo, then base+sufixo.1, .2 and so on.
bool formar_nome(const char* base, const char* sufixo, int numero, char* nome) {
    char numerado[1 + ESPACO_JUNTAR_INTEIRO] = ".";
    const std::string_view numero_escrito(
        numerado,
        numero == 0 ? 0 : static_cast<size_t>(juntar_inteiro(numerado + 1, numero) - numerado));
    const size_t escritos = juntar_textos(nome, CAPACIDADE_CAMINHO, {base, sufixo, numero_escrito});
    return escritos > 0 && escritos < CAPACIDADE_CAMINHO;
}

// What became of one name tried: falhou leaves errno set.
enum class Tentativa { tomado, ocupado, falhou };

// Only "no such file", or a file in the place of a folder on the way, means that nothing lies
// there: any other failed look is no answer.
Tentativa tentar_livre(const char* nome) {
    struct stat estado {};
    if (sem_interrupcoes([&] { return lstat(nome, &estado); }) == 0) {
        return Tentativa::ocupado;
    }
    return errno == ENOENT || errno == ENOTDIR ? Tentativa::tomado : Tentativa::falhou;
}

int criar_exclusivo(const char* nome) {
    return abrir_caminho(nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, MODO_CRIACAO);
}

// True when nothing lies at nome any longer.
bool remover(const char* nome) {
    return sem_interrupcoes([nome] { return unlink(nome); }) == 0 || errno == ENOENT;
}

// The caller holds the locks of the folders, so a file already at a name is what a run cut short
// left there: it is removed. Only a name that something occupies for good (a directory, a file
// that may not be removed) is passed over; any other failure (a full disk, an I/O error, a folder
// that may not be written) would meet every name of the series alike.
Tentativa tentar_temporario(const char* nome, int* descritor) {
    *descritor = criar_exclusivo(nome);
    if (*descritor < 0 && errno == EEXIST) {
        if (!remover(nome)) {
            return errno == EISDIR || errno == EPERM ? Tentativa::ocupado : Tentativa::falhou;
        }
        *descritor = criar_exclusivo(nome);
    }
    if (*descritor >= 0) {
        return Tentativa::tomado;
    }
    return errno == EEXIST ? Tentativa::ocupado : Tentativa::falhou;
}

// The first name of the series, in order, that tentar takes: a copy's, at which nothing may lie
// (tentar_livre), or a temporary file's, created at once (tentar_temporario). False with errno
// set: EEXIST when every name is occupied, ENAMETOOLONG when a name does not fit, else the error
// of the name that failed, which nome then holds.
template <typename Tentar>
bool procurar_nome(const char* base, const char* sufixo, char* nome, Tentar tentar) {
    for (int numero = 0; numero < TOTAL_NOMES_NUMERADOS; ++numero) {
        if (!formar_nome(base, sufixo, numero, nome)) {
            errno = ENAMETOOLONG;
            return false;
        }
        const Tentativa tentativa = tentar(nome);
        if (tentativa != Tentativa::ocupado) {
            return tentativa == Tentativa::tomado;
        }
    }
    errno = EEXIST;
    return false;
}

// Counts the replacements from de up to ate as durable once their folder is synced.
bool sincronizar_renomeacoes(Substituicao* const ordem[], int de, int ate, const char* pasta,
                             FalhaGrupo* falha) {
    if (!sincronizar_pasta(pasta)) {
        memcpy(falha->pasta, pasta, strlen(pasta) + 1);
        return false;
    }
    for (int k = de; k < ate; ++k) {
        ordem[k]->duradoura = true;
    }
    return true;
}

bool copiar_bytes(int origem, Substituicao* substituicao) {
    off_t lido = 0;
    for (;;) {
        const ssize_t obtidos = ler_bloco_em(origem, bloco_copia, sizeof bloco_copia, lido);
        if (obtidos < 0) {
            return false;
        }
        if (obtidos == 0) {
            return true;
        }
        if (escrever_substituicao(substituicao, bloco_copia, static_cast<size_t>(obtidos)) == 0) {
            return false;
        }
        lido += obtidos;
    }
}

// Adds pasta to the folders to sync unless it is there already. False when there is no room.
bool juntar_pasta(char (*pastas)[CAPACIDADE_CAMINHO], int* total, const char* pasta) {
    for (int i = 0; i < *total; ++i) {
        if (strcmp(pastas[i], pasta) == 0) {
            return true;
        }
    }
    if (*total == MAX_PASTAS_SINCRONIZADAS) {
        return false;
    }
    memcpy(pastas[(*total)++], pasta, strlen(pasta) + 1);
    return true;
}

// Each file, then each folder once: those the files live in, then the ones given. Out of
// sincronizar_existentes, so that a build that skips every sync never sets up its buffers.
bool sincronizar_cada_um(const char* const caminhos[], int total_caminhos,
                         const char* const pastas[], int total_pastas, char* falha) {
    char(*const por_sincronizar)[CAPACIDADE_CAMINHO] = rascunho + 2;
    int total = 0;
    for (int i = 0; i < total_caminhos; ++i) {
        char* const destino = rascunho[0];
        char* const pasta = rascunho[1];
        if (resolver_ligacoes(caminhos[i], destino) == 0 || sincronizar_caminho(destino, 0) != 0) {
            memcpy(falha, caminhos[i], strlen(caminhos[i]) + 1);
            return false;
        }
        obter_pasta(destino, pasta);
        if (!juntar_pasta(por_sincronizar, &total, pasta)) {
            memcpy(falha, pasta, strlen(pasta) + 1);
            return false;
        }
    }
    for (int i = 0; i < total_pastas; ++i) {
        if (!juntar_pasta(por_sincronizar, &total, pastas[i])) {
            memcpy(falha, pastas[i], strlen(pastas[i]) + 1);
            return false;
        }
    }
    for (int i = 0; i < total; ++i) {
        const int erro = sincronizar_caminho(por_sincronizar[i], O_DIRECTORY);
        const bool sincronizada =
            erro == 0 || (erro == EACCES && total_pastas > 0 && sincronizar_sistema(pastas[0]));
        if (!sincronizada) {
            memcpy(falha, por_sincronizar[i], strlen(por_sincronizar[i]) + 1);
            return false;
        }
    }
    return true;
}

// Puts the closed copy in place only where nothing lies yet, unlike a replacement: a look that
// found the name free may have been wrong, and an older copy may hold what exists nowhere else.
// Where the file system has no such rename, a hard link does the same.
bool publicar_sem_substituir(Substituicao* substituicao) {
    const int resultado = sem_interrupcoes([substituicao] {
        return renameat2(AT_FDCWD, substituicao->temporario, AT_FDCWD, substituicao->destino,
                         RENAME_NOREPLACE);
    });
    if (resultado != 0 && (errno == EINVAL || errno == ENOSYS)) {
        if (link(substituicao->temporario, substituicao->destino) != 0) {
            return false;
        }
        substituicao->renomeada = true;
        // The copy is in place; the leftover name is removed by abandonar_substituicao.
        return true;
    }
    if (resultado != 0) {
        return false;
    }
    substituicao->temporario[0] = '\0';
    substituicao->renomeada = true;
    return true;
}

} // namespace

int escolher_nome_livre(const char* base, const char* sufixo, char* nome) {
    if (procurar_nome(base, sufixo, nome, tentar_livre)) {
        return 1;
    }
    const int erro = errno;
    if (erro == EEXIST || erro == ENAMETOOLONG) {
        formar_nome(base, sufixo, 0, nome);
    }
    errno = erro;
    return 0;
}

void preparar_substituicao(Substituicao* substituicao) {
    substituicao->destino[0] = '\0';
    substituicao->temporario[0] = '\0';
    substituicao->descritor = -1;
    substituicao->identidade = Identidade{};
    substituicao->renomeada = false;
    substituicao->duradoura = false;
    substituicao->incompleta = false;
}

int iniciar_substituicao(Substituicao* substituicao, const char* caminho, const Modelo* modelo) {
    preparar_substituicao(substituicao);
    if (resolver_ligacoes(caminho, substituicao->destino) == 0) {
        return 0;
    }
    int descritor = -1;
    if (!procurar_nome(
            substituicao->destino, SUFIXO_TEMPORARIO, substituicao->temporario,
            [&descritor](const char* nome) { return tentar_temporario(nome, &descritor); })) {
        substituicao->temporario[0] = '\0';
        return 0;
    }
    substituicao->descritor = descritor;
    char* const pasta = rascunho[0];
    obter_pasta(substituicao->destino, pasta);
    const Atribuicao atribuicao = dar_atributos(descritor, pasta, modelo);
    if (atribuicao == Atribuicao::sem_bits) {
        abandonar_substituicao(substituicao);
        return 0;
    }
    substituicao->incompleta = atribuicao == Atribuicao::incompleta;
    return 1;
}

int escrever_substituicao(Substituicao* substituicao, const char* bytes, size_t tamanho) {
    if (substituicao->incompleta) {
        return 0;
    }
    while (tamanho > 0) {
        const ssize_t escritos =
            sem_pausas([=] { return write(substituicao->descritor, bytes, tamanho); });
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
    const int resultado = sem_interrupcoes([substituicao] {
        return sync_file_range(substituicao->descritor, 0, 0, SYNC_FILE_RANGE_WRITE);
    });
    // The kernel refused to write the file out: whatever made it refuse may cost the bytes.
    if (resultado != 0) {
        substituicao->incompleta = true;
    }
#endif
}

int fechar_substituicao(Substituicao* substituicao) {
    struct stat estado {};
    const bool no_disco =
        sincronizar(substituicao->descritor) == 0 && fstat(substituicao->descritor, &estado) == 0;
    const bool fechado = fechar(substituicao->descritor);
    substituicao->descritor = -1;
    substituicao->identidade = identidade_de(estado);
    return no_disco && fechado && !substituicao->incompleta ? 1 : 0;
}

int concluir_substituicao(Substituicao* substituicao) {
    if (substituicao->incompleta) {
        return 0;
    }
    if (sem_interrupcoes([substituicao] {
            return rename(substituicao->temporario, substituicao->destino);
        }) != 0) {
        return 0;
    }
    substituicao->temporario[0] = '\0';
    substituicao->renomeada = true;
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

int concluir_grupo(Substituicao* const ordem[], int total, FalhaGrupo* falha) {
    falha->posicao = -1;
    falha->pasta[0] = '\0';
    // The folder of the renames made since the last sync, and the first of them.
    char* const pendente = rascunho[0];
    pendente[0] = '\0';
    int primeira_pendente = 0;
    for (int k = 0; k < total; ++k) {
        char* const pasta = rascunho[1];
        obter_pasta(ordem[k]->destino, pasta);
        if (pendente[0] != '\0' && strcmp(pasta, pendente) != 0) {
            if (!sincronizar_renomeacoes(ordem, primeira_pendente, k, pendente, falha)) {
                return 0;
            }
            primeira_pendente = k;
        }
        if (concluir_substituicao(ordem[k]) == 0) {
            falha->posicao = k;
            return 0;
        }
        memcpy(pendente, pasta, strlen(pasta) + 1);
    }
    return pendente[0] == '\0' ||
                   sincronizar_renomeacoes(ordem, primeira_pendente, total, pendente, falha)
               ? 1
               : 0;
}

int copiar_ficheiro(int origem, const Modelo* modelo, const char* copia) {
    static Substituicao substituicao;
    if (iniciar_substituicao(&substituicao, copia, modelo) == 0) {
        return 0;
    }
    const bool feita = copiar_bytes(origem, &substituicao) &&
                       fechar_substituicao(&substituicao) != 0 &&
                       publicar_sem_substituir(&substituicao);
    abandonar_substituicao(&substituicao);
    char* const pasta = rascunho[0];
    obter_pasta(substituicao.destino, pasta);
    return feita && sincronizar_pasta(pasta) ? 1 : 0;
}

int sincronizar_existentes(const char* const caminhos[], int total_caminhos,
                           const char* const pastas[], int total_pastas, char* falha) {
    if constexpr (!SINCRONIZAR) {
        return 1;
    }
    return sincronizar_cada_um(caminhos, total_caminhos, pastas, total_pastas, falha) ? 1 : 0;
}
