// caminhos: what a path leads to: the file at the end of its symbolic links, the folder it lives
// in, what identifies that file, and whose each step of the way is.
//
// Whose each step is asks for a path walked one name at a time, as the kernel walks it, so that a
// link anywhere on the way, in a folder's place too, is looked at before it is followed. Where a
// path's bytes go needs only the links at its end: the kernel follows the others itself, and
// that takes a system call a link instead of one a name.
//
// The paths worked on are static, not in call frames: the program keeps to a small stack, and
// none of these functions is entered again while it runs.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "caminhos.hpp"

#include "chamadas_sistema.hpp"

#include "regras_texto.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int SALTOS_MAXIMOS = 40;

uid_t utilizador_efetivo = 0;
bool utilizador_conhecido = false;

// One path followed through its symbolic links, one name at a time, as the kernel follows it:
// a link may stand anywhere on the way, in a folder's place as well as at the end.
struct Caminhada {
    char feito[CAPACIDADE_CAMINHO]; // the names walked so far, no link among them
    char resto[CAPACIDADE_CAMINHO]; // the names still to walk
    struct stat estado;             // of the last name walked, not followed, when existe
    struct stat pasta;              // of the folder that holds it, when pasta_vista
    bool existe;
    bool pasta_vista;
    bool ausente; // nothing lies at feito
    bool longa;   // the path walked grew too long to be written down, and so to be checked
    int saltos;
};

enum class Fim {
    chegou, // feito is the end of the links: no link, or nothing, lies there
    alheio, // feito is a link of another user's, not followed
    falhou, // the links loop, the path grows too long (longa), or a step cannot be looked at
};

// Where nothing lies at a path, nothing beneath it can be a link either.
bool nada_ali() {
    return e_ausencia(errno);
}

// The paths this module works on, in one area: a walk, a resolution of links and a look at a
// destination never run at once, so they lie over one another, and a page touched by one is the
// page the next one uses.
union Rascunho {
    struct {
        Caminhada caminhada;
        char nome[CAPACIDADE_CAMINHO];
        char candidato[CAPACIDADE_CAMINHO];
        char alvo[CAPACIDADE_CAMINHO];  // of a link followed
        char resto[CAPACIDADE_CAMINHO]; // its target and what was left after it
    } caminhar;
    struct {
        char atual[CAPACIDADE_CAMINHO];
        char alvo[CAPACIDADE_CAMINHO];
    } resolver;
    char pasta[CAPACIDADE_CAMINHO]; // of a destination that does not exist yet
};
Rascunho rascunho;

bool copiar_caminho(char* destino, const char* caminho) {
    const size_t tamanho = strnlen(caminho, CAPACIDADE_CAMINHO);
    if (tamanho == CAPACIDADE_CAMINHO) {
        return false;
    }
    memcpy(destino, caminho, tamanho + 1);
    return true;
}

// Each look as the system call, made again when a signal interrupts it.
int olhar(const char* caminho, struct stat* estado) {
    return sem_interrupcoes([&] { return lstat(caminho, estado); });
}

// As olhar, links followed.
int olhar_seguindo(const char* caminho, struct stat* estado) {
    return sem_interrupcoes([&] { return stat(caminho, estado); });
}

ssize_t ler_ligacao(const char* caminho, char* alvo) {
    return sem_interrupcoes([&] { return readlink(caminho, alvo, CAPACIDADE_CAMINHO - 1); });
}

bool comecar(Caminhada* caminhada, const char* caminho) {
    caminhada->feito[0] = caminho[0] == '/' ? '/' : '\0';
    caminhada->feito[1] = '\0';
    caminhada->estado = {};
    caminhada->pasta = {};
    caminhada->existe = false;
    caminhada->pasta_vista = false;
    caminhada->ausente = false;
    caminhada->longa = false;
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
    const size_t escritos = juntar_textos(destino, CAPACIDADE_CAMINHO, {feito, separador, nome});
    return escritos > 0 && escritos < CAPACIDADE_CAMINHO;
}

// The link at candidato is replaced on the way by its target: resto becomes the target and what
// was left after the link, and an absolute target starts again from the root.
bool seguir(Caminhada* caminhada, const char* candidato) {
    char* const alvo = rascunho.caminhar.alvo;
    const ssize_t tamanho = ler_ligacao(candidato, alvo);
    if (tamanho < 0) {
        return false;
    }
    alvo[tamanho] = '\0';
    char* const resto = rascunho.caminhar.resto;
    const size_t escritos =
        juntar_textos(resto, CAPACIDADE_CAMINHO,
                      {alvo, caminhada->resto[0] != '\0' ? "/" : "", caminhada->resto});
    if (escritos == 0 || escritos >= CAPACIDADE_CAMINHO) {
        caminhada->longa = true;
        return false;
    }
    memcpy(caminhada->resto, resto, escritos + 1);
    if (alvo[0] == '/') {
        // Walked again from the root: nothing walked so far describes where the walk now is.
        memcpy(caminhada->feito, "/", 2);
        caminhada->existe = false;
    }
    return true;
}

// Joins a link's target to the folder of the link, unless the target is absolute.
bool juntar_alvo(const char* ligacao, const char* alvo, char* destino) {
    const char* const barra = strrchr(ligacao, '/');
    const std::string_view pasta =
        alvo[0] == '/' || barra == nullptr
            ? std::string_view()
            : std::string_view(ligacao, static_cast<size_t>(barra - ligacao + 1));
    const size_t escritos = juntar_textos(destino, CAPACIDADE_CAMINHO, {pasta, alvo});
    return escritos > 0 && escritos < CAPACIDADE_CAMINHO;
}

bool de_outro(const struct stat& estado, uid_t utilizador) {
    return estado.st_uid != utilizador && estado.st_uid != 0;
}

// Where nothing lies at candidato, nothing beneath can be a link: the rest is the end as it
// stands.
Fim chegar_a_nada(Caminhada* caminhada, const char* candidato) {
    // The last name walked holds the missing one, unless more names are missing after it.
    caminhada->pasta = caminhada->estado;
    caminhada->pasta_vista = caminhada->existe && caminhada->resto[0] == '\0';
    caminhada->existe = false;
    caminhada->ausente = true;
    if (caminhada->resto[0] == '\0') {
        memcpy(caminhada->feito, candidato, strlen(candidato) + 1);
        return Fim::chegou;
    }
    if (!juntar(candidato, caminhada->resto, caminhada->feito)) {
        caminhada->longa = true;
        return Fim::falhou;
    }
    return Fim::chegou;
}

// The walk ended on a name it never looked at: the working folder or the root, reached through
// "." steps or a link to it. It is looked at now, like any other end.
bool olhar_o_fim(Caminhada* caminhada) {
    if (caminhada->existe || caminhada->ausente) {
        return true;
    }
    if (olhar(caminhada->feito, &caminhada->estado) != 0) {
        return false;
    }
    caminhada->existe = true;
    caminhada->pasta_vista = false;
    return true;
}

// Walks the path to its end, stopping at the first link that belongs to neither utilizador nor
// root, before following it.
Fim caminhar(Caminhada* caminhada, uid_t utilizador) {
    while (caminhada->resto[0] != '\0') {
        char* const nome = rascunho.caminhar.nome;
        char* const candidato = rascunho.caminhar.candidato;
        tirar_nome(caminhada->resto, nome);
        if (nome[0] == '\0' || strcmp(nome, ".") == 0) {
            continue;
        }
        if (!juntar(caminhada->feito, nome, candidato)) {
            caminhada->longa = true;
            return Fim::falhou;
        }
        struct stat estado {};
        if (olhar(candidato, &estado) != 0) {
            return nada_ali() ? chegar_a_nada(caminhada, candidato) : Fim::falhou;
        }
        if (!S_ISLNK(estado.st_mode)) {
            memcpy(caminhada->feito, candidato, strlen(candidato) + 1);
            caminhada->pasta = caminhada->estado;
            caminhada->pasta_vista = caminhada->existe;
            caminhada->estado = estado;
            caminhada->existe = true;
            continue;
        }
        if (de_outro(estado, utilizador)) {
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
    return olhar_o_fim(caminhada) ? Fim::chegou : Fim::falhou;
}

// The program never changes its user: asked once. A plain flag, not a function-local
// static, whose guard would tie the binary to the C++ runtime library.
uid_t obter_utilizador() {
    if (!utilizador_conhecido) {
        utilizador_efetivo = geteuid();
        utilizador_conhecido = true;
    }
    return utilizador_efetivo;
}

} // namespace

Identidade identidade_de(const struct stat& estado) {
    return Identidade{estado.st_dev, estado.st_ino, estado.st_size, estado.st_mtim};
}

bool e_ausencia(int erro) {
    return erro == ENOENT || erro == ENOTDIR;
}

int obter_identidade(const char* caminho, struct stat* estado, Identidade* identidade) {
    if (olhar_seguindo(caminho, estado) != 0) {
        return nada_ali() ? 0 : -1;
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
    char* const atual = rascunho.resolver.atual;
    if (!copiar_caminho(atual, caminho)) {
        return 0;
    }
    for (int salto = 0; salto <= SALTOS_MAXIMOS; ++salto) {
        char* const alvo = rascunho.resolver.alvo;
        const ssize_t tamanho = ler_ligacao(atual, alvo);
        if (tamanho < 0) {
            // Not a link (EINVAL), or nothing there yet: this is the final file.
            if (errno != EINVAL && !nada_ali()) {
                return 0;
            }
            memcpy(destino, atual, strlen(atual) + 1);
            return 1;
        }
        alvo[tamanho] = '\0';
        if (!juntar_alvo(atual, alvo, destino)) {
            return 0;
        }
        memcpy(atual, destino, strlen(destino) + 1);
    }
    errno = ELOOP;
    return 0;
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
    const uid_t utilizador = obter_utilizador();
    Caminhada& caminhada = rascunho.caminhar.caminhada;
    if (!comecar(&caminhada, caminho)) {
        alheio[0] = '\0';
        return -1;
    }
    const Fim fim = caminhar(&caminhada, utilizador);
    // The kernel follows a path of any length through its links: one that could not be walked
    // here, too long or with a step that could not be looked at, must not go unchecked.
    if (fim == Fim::falhou) {
        memcpy(alheio, caminho, strlen(caminho) + 1);
        return -1;
    }
    if (fim == Fim::alheio) {
        memcpy(alheio, caminhada.feito, strlen(caminhada.feito) + 1);
        return 1;
    }
    if (com_pasta) {
        // The walk has looked at the folder already, unless it started there.
        obter_pasta(caminhada.feito, alheio);
        struct stat pasta {};
        const bool vista = caminhada.pasta_vista || olhar_seguindo(alheio, &pasta) == 0;
        if (!vista && !nada_ali()) {
            memcpy(alheio, caminho, strlen(caminho) + 1);
            return -1;
        }
        if (vista && de_outro(caminhada.pasta_vista ? caminhada.pasta : pasta, utilizador)) {
            return 1;
        }
    }
    if (caminhada.existe && de_outro(caminhada.estado, utilizador)) {
        memcpy(alheio, caminhada.feito, strlen(caminhada.feito) + 1);
        return 1;
    }
    return 0;
}

int obter_destino(const char* final, Destino* destino) {
    struct stat estado {};
    // The name is written only for a file yet to be created, so that the usual look at one that
    // exists touches no page of it.
    destino->existe = olhar_seguindo(final, &estado) == 0;
    destino->modo = estado.st_mode;
    if (!destino->existe) {
        if (!nada_ali()) {
            return -1;
        }
        char* const pasta = rascunho.pasta;
        obter_pasta(final, pasta);
        if (olhar_seguindo(pasta, &estado) != 0) {
            return nada_ali() ? 0 : -1;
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
                   (a.existe || strcmp(a.nome, b.nome) == 0)
               ? 1
               : 0;
}
