// substituicao_ficheiros: durable writes: every file the program writes goes through a temporary
// file beside it, synced before it is put in place.
//
// The order that makes a replacement durable: the temporary file's bytes are synced before the
// rename that publishes them, and the folder is synced after it.
//
// The names a replacement works on are those of one folder, short, and lie in its record. The
// record of a copy and the block it reads are static, not in call frames: the program keeps to a
// small stack, and none of these functions is entered again while it runs.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/substituicao_ficheiros.hpp"

#include "ficheiros/atributos_ficheiros.hpp"
#include "ficheiros/chamadas_sistema.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char SUFIXO_TEMPORARIO[] = ".tmp";

// The block in which a copy is read: its own, static, so that no call frame holds it.
constexpr int BLOCO_COPIA = 32768;
char bloco_copia[BLOCO_COPIA];

// The copy under way, the one copiar_ficheiro makes.
Substituicao copia_em_curso;

// Whether this build puts on the disk what it writes: the one place that says it. A fuzzing build
// skips every sync (HORTIVANTE_SEM_SINCRONIZAR): its scratch files need not survive a power loss.
// Every sync of the program goes through sincronizar, sincronizar_sistema and adiantar_escrita.
#ifdef HORTIVANTE_SEM_SINCRONIZAR
constexpr bool SINCRONIZAR = false;
#else
constexpr bool SINCRONIZAR = true;
#endif

// fsync of a file or a folder.
bool sincronizar(int descritor) {
    return !SINCRONIZAR || sem_interrupcoes([descritor] { return fsync(descritor); }) == 0;
}

// syncfs of the file system that holds the open file.
bool sincronizar_sistema(int descritor) {
    return !SINCRONIZAR || syncfs(descritor) == 0;
}

// A close interrupted by a signal has still closed the descriptor, and a sync before it has
// already put the file on the disk: only another error is a failure.
bool fechar(int descritor) {
    return close(descritor) == 0 || errno == EINTR;
}

// Puts on the disk the working folder's entries, opened for it. False with errno, the error of the
// open, the sync or the close: EACCES when it may be entered but not read.
bool sincronizar_atual() {
    const int descritor = sem_pausas([] {
        return openat(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (descritor < 0) {
        return false;
    }
    const bool sincronizada = sincronizar(descritor);
    const int erro = errno;
    const bool fechada = fechar(descritor);
    if (!sincronizada) {
        errno = erro;
    }
    return sincronizada && fechada;
}

// The name of this number in the series: base+sufixo, then base+sufixo.1, .2 and so on.
bool formar_nome(const char* base, const char* sufixo, int numero, char* nome) {
    const int escritos = numero == 0
                             ? snprintf(nome, CAPACIDADE_NOME, "%s%s", base, sufixo)
                             : snprintf(nome, CAPACIDADE_NOME, "%s%s.%d", base, sufixo, numero);
    return escritos > 0 && escritos < CAPACIDADE_NOME;
}

// What became of one name tried: falhou leaves errno set.
enum class Tentativa { tomado, ocupado, falhou };

Tentativa tentar_livre(int pasta, const char* nome) {
    struct stat estado {};
    if (sem_interrupcoes([&] { return fstatat(pasta, nome, &estado, AT_SYMLINK_NOFOLLOW); }) == 0) {
        return Tentativa::ocupado;
    }
    return e_ausencia(errno) ? Tentativa::tomado : Tentativa::falhou;
}

int criar_exclusivo(int pasta, const char* nome) {
    return sem_pausas(
        [=] { return openat(pasta, nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, MODO_CRIACAO); });
}

// True when nothing lies at nome any longer.
bool remover(int pasta, const char* nome) {
    return sem_interrupcoes([=] { return unlinkat(pasta, nome, 0); }) == 0 || errno == ENOENT;
}

// The caller holds the locks of the folders, so a file already at a name is what a run cut short
// left there: it is removed. Only a name that something occupies for good (a directory, a file
// that may not be removed) is passed over; any other failure (a full disk, an I/O error, a folder
// that may not be written) would meet every name of the series alike.
Tentativa tentar_temporario(int pasta, const char* nome, int* descritor) {
    *descritor = criar_exclusivo(pasta, nome);
    if (*descritor < 0 && errno == EEXIST) {
        if (!remover(pasta, nome)) {
            return errno == EISDIR || errno == EPERM ? Tentativa::ocupado : Tentativa::falhou;
        }
        *descritor = criar_exclusivo(pasta, nome);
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
bool sincronizar_renomeacoes(Substituicao* const ordem[], int de, int ate, FalhaGrupo* falha) {
    if (!sincronizar(ordem[de]->pasta)) {
        falha->posicao = de;
        falha->pasta = true;
        return false;
    }
    for (int k = de; k < ate; ++k) {
        ordem[k]->duradoura = true;
    }
    return true;
}

bool copiar_bytes(int origem, long long tamanho, Substituicao* substituicao) {
    off_t lido = 0;
    while (lido < tamanho) {
        const long long falta = tamanho - lido;
        const size_t pedido = falta < BLOCO_COPIA ? static_cast<size_t>(falta) : sizeof bloco_copia;
        const ssize_t obtidos = ler_bloco_em(origem, bloco_copia, pedido, lido);
        if (obtidos < 0) {
            return false;
        }
        if (obtidos == 0) {
            return true;
        }
        if (!escrever_substituicao(substituicao, bloco_copia, static_cast<size_t>(obtidos))) {
            return false;
        }
        lido += obtidos;
    }
    return true;
}

// A copy keeps no descriptor: closed once its bytes are on the disk, before it is put in place.
bool fechar_copia(Substituicao* copia) {
    const bool fechada = fechar(copia->descritor);
    copia->descritor = -1;
    return fechada;
}

// Puts the closed copy in place only where nothing lies yet, unlike a replacement: a stat that
// found the name free may have been wrong, and an older copy may hold what exists nowhere else.
// Where the file system has no such rename, a hard link does the same.
bool publicar_sem_substituir(Substituicao* copia) {
    const int resultado = sem_interrupcoes([copia] {
        return renameat2(copia->pasta, copia->temporario, copia->pasta, copia->nome,
                         RENAME_NOREPLACE);
    });
    if (resultado != 0 && (errno == EINVAL || errno == ENOSYS)) {
        if (sem_interrupcoes([copia] {
                return linkat(copia->pasta, copia->temporario, copia->pasta, copia->nome, 0);
            }) != 0) {
            return false;
        }
        copia->renomeada = true;
        // The copy is in place; the leftover name is removed by abandonar_substituicao.
        return true;
    }
    if (resultado != 0) {
        return false;
    }
    copia->temporario[0] = '\0';
    copia->renomeada = true;
    return true;
}

bool copiar_nome(char* destino, const char* nome) {
    const size_t tamanho = strnlen(nome, CAPACIDADE_NOME);
    if (tamanho == CAPACIDADE_NOME) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(destino, nome, tamanho + 1);
    return true;
}

} // namespace

bool escolher_nome_livre(int pasta, const char* base, const char* sufixo, char* nome) {
    if (procurar_nome(base, sufixo, nome,
                      [pasta](const char* candidato) { return tentar_livre(pasta, candidato); })) {
        return true;
    }
    const int erro = errno;
    if ((erro == EEXIST || erro == ENAMETOOLONG) && !formar_nome(base, sufixo, 0, nome)) {
        nome[0] = '\0';
    }
    errno = erro;
    return false;
}

void preparar_substituicao(Substituicao* substituicao) {
    substituicao->nome[0] = '\0';
    substituicao->temporario[0] = '\0';
    substituicao->descritor = -1;
    substituicao->pasta = -1;
    substituicao->identidade = Identidade{};
    substituicao->estado = {};
    substituicao->com_estado = false;
    substituicao->renomeada = false;
    substituicao->duradoura = false;
    substituicao->incompleta = false;
    substituicao->sem_atributos = false;
}

bool iniciar_substituicao(Substituicao* substituicao, int pasta, const char* nome,
                          const Modelo* modelo) {
    preparar_substituicao(substituicao);
    if (pasta < 0 || !copiar_nome(substituicao->nome, nome)) {
        return false;
    }
    substituicao->pasta = pasta;
    int descritor = -1;
    if (!procurar_nome(nome, SUFIXO_TEMPORARIO, substituicao->temporario,
                       [&](const char* candidato) {
                           return tentar_temporario(pasta, candidato, &descritor);
                       })) {
        substituicao->temporario[0] = '\0';
        return false;
    }
    substituicao->descritor = descritor;
    const Atribuicao atribuicao =
        dar_atributos(descritor, pasta, modelo, &substituicao->sem_atributos);
    if (atribuicao == Atribuicao::sem_bits) {
        abandonar_substituicao(substituicao);
        return false;
    }
    substituicao->incompleta = atribuicao == Atribuicao::incompleta;
    return true;
}

bool escrever_substituicao(Substituicao* substituicao, const char* bytes, size_t tamanho) {
    if (substituicao->incompleta) {
        return false;
    }
    while (tamanho > 0) {
        const ssize_t escritos =
            sem_pausas([=] { return write(substituicao->descritor, bytes, tamanho); });
        if (escritos <= 0) {
            return false;
        }
        bytes += escritos;
        tamanho -= static_cast<size_t>(escritos);
    }
    return true;
}

void adiantar_escrita(Substituicao* substituicao) {
    if (!SINCRONIZAR) {
        return;
    }
    const int resultado = sem_interrupcoes([substituicao] {
        return sync_file_range(substituicao->descritor, 0, 0, SYNC_FILE_RANGE_WRITE);
    });
    // The kernel refused to write the file out: whatever made it refuse may cost the bytes.
    if (resultado != 0) {
        substituicao->incompleta = true;
    }
}

bool sincronizar_substituicao(Substituicao* substituicao) {
    return !substituicao->incompleta && sincronizar(substituicao->descritor);
}

bool concluir_substituicao(Substituicao* substituicao) {
    if (substituicao->incompleta) {
        return false;
    }
    if (sem_interrupcoes([substituicao] {
            return renameat(substituicao->pasta, substituicao->temporario, substituicao->pasta,
                            substituicao->nome);
        }) != 0) {
        return false;
    }
    substituicao->temporario[0] = '\0';
    substituicao->renomeada = true;
    // After the rename, so that its time of change is the one the file keeps from now on.
    substituicao->com_estado = fstat(substituicao->descritor, &substituicao->estado) == 0;
    if (substituicao->com_estado) {
        substituicao->identidade = identidade_de(substituicao->estado);
    }
    return true;
}

int tomar_descritor(Substituicao* substituicao) {
    if (!substituicao->renomeada) {
        return -1;
    }
    const int descritor = substituicao->descritor;
    substituicao->descritor = -1;
    return descritor;
}

void abandonar_substituicao(Substituicao* substituicao) {
    if (substituicao->descritor >= 0) {
        close(substituicao->descritor);
        substituicao->descritor = -1;
    }
    if (substituicao->temporario[0] != '\0') {
        unlinkat(substituicao->pasta, substituicao->temporario, 0);
        substituicao->temporario[0] = '\0';
    }
}

bool concluir_grupo(Substituicao* const ordem[], int total, FalhaGrupo* falha) {
    falha->posicao = -1;
    falha->pasta = false;
    // The first of the renames made since the last sync, all into its folder.
    int primeira_pendente = -1;
    for (int k = 0; k < total; ++k) {
        if (primeira_pendente >= 0 && ordem[k]->pasta != ordem[primeira_pendente]->pasta) {
            if (!sincronizar_renomeacoes(ordem, primeira_pendente, k, falha)) {
                return false;
            }
            primeira_pendente = -1;
        }
        if (!concluir_substituicao(ordem[k])) {
            falha->posicao = k;
            return false;
        }
        if (primeira_pendente < 0) {
            primeira_pendente = k;
        }
    }
    return primeira_pendente < 0 || sincronizar_renomeacoes(ordem, primeira_pendente, total, falha);
}

bool copiar_ficheiro(int origem, long long tamanho, const Modelo* modelo, int pasta,
                     const char* copia) {
    Substituicao& substituicao = copia_em_curso;
    if (!iniciar_substituicao(&substituicao, pasta, copia, modelo)) {
        return false;
    }
    const bool feita = copiar_bytes(origem, tamanho, &substituicao) &&
                       sincronizar_substituicao(&substituicao) && fechar_copia(&substituicao) &&
                       publicar_sem_substituir(&substituicao);
    abandonar_substituicao(&substituicao);
    return feita && sincronizar(pasta);
}

bool sincronizar_existentes(const int ficheiros[], int total_ficheiros, const int pastas[],
                            int total_pastas, bool com_atual, int* falha) {
    for (int i = 0; i < total_ficheiros; ++i) {
        if (!sincronizar(ficheiros[i])) {
            *falha = i;
            return false;
        }
    }
    for (int i = 0; i < total_pastas; ++i) {
        bool ja_sincronizada = false;
        for (int j = 0; j < i; ++j) {
            ja_sincronizada = ja_sincronizada || pastas[j] == pastas[i];
        }
        if (!ja_sincronizada && !sincronizar(pastas[i])) {
            *falha = total_ficheiros + i;
            return false;
        }
    }
    if (!com_atual || sincronizar_atual() ||
        (errno == EACCES && total_pastas > 0 && sincronizar_sistema(pastas[0]))) {
        return true;
    }
    *falha = total_ficheiros + total_pastas;
    return false;
}
