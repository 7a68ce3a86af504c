// caminhos: the questions asked of a path: where it leads, whose each step is, whether it still
// names the file last seen.
//
// A walk opens each folder relative to the one before, never by a path walked again. So what it
// checked (whose each link and folder is) is what the caller then uses: the folder at the end stays
// open for it. A name is first opened as a folder without following a link. The kernel answers
// ENOTDIR for a link and for a file alike; only then is the name opened as itself (O_PATH), so that
// the owner and the target of a link are read from one inode. The last name of a file's path is
// looked at once (fstatat), so that whatever lies there is checked before anything opens it.
//
// The path as walked is kept as text too, for the messages that name a step. Its buffers are
// static, not in call frames: the program keeps to a small stack, and no walk is entered again
// while one runs.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/caminhos.hpp"

#include "ficheiros/chamadas_sistema.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows in one path.
constexpr int SALTOS_MAXIMOS = 40;

// How many times a name is opened again when what lies there changed between two calls (a folder
// where a link or a file was).
constexpr int TENTATIVAS = 3;

constexpr int OPCOES_PASTA = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A folder that may be searched but not read is walked through as a path alone.
constexpr int OPCOES_PASTA_SO_CAMINHO = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

uid_t utilizador_efetivo = 0;
bool utilizador_conhecido = false;

// The walk under way: the folder it stands in and the path's text, walked and still to walk.
struct Andamento {
    int atual;                       // the folder reached
    bool atual_aberto;               // opened by the walk, closed when it moves on
    const struct stat* estado_atual; // when known: the Partida's
    bool por_ligacoes;
    int saltos;
    char feito[CAPACIDADE_CAMINHO]; // the path of atual as reached, links replaced by targets
    char resto[CAPACIDADE_CAMINHO]; // the names still to walk
    char nome[CAPACIDADE_CAMINHO];  // the name being walked
    char alvo[CAPACIDADE_CAMINHO];  // the target of a link being followed
    char juntado[CAPACIDADE_CAMINHO];
};
Andamento andamento;

// What one step of a walk came to.
enum class Passo {
    seguir,    // go on to the next name
    chegou,    // the last name was looked at: the end is in atual
    sem_pasta, // nothing lies there, so no folder lies at the end
    alheio,    // a step belongs to another user: passo names it
    falhou,    // errno says why
    mudou,     // what lies at the name changed between two looks: tried again
};

bool de_outro(const struct stat& estado, uid_t utilizador) {
    return estado.st_uid != utilizador && estado.st_uid != 0;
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

bool copiar_caminho(char* destino, const char* caminho) {
    const size_t tamanho = strnlen(caminho, CAPACIDADE_CAMINHO);
    if (tamanho == CAPACIDADE_CAMINHO) {
        return false;
    }
    memcpy(destino, caminho, tamanho + 1);
    return true;
}

// A path and a name, with the slash between them; "" is the working folder.
bool juntar(const char* caminho, const char* nome, char* destino) {
    const char* const separador = caminho[0] == '\0' || strcmp(caminho, "/") == 0 ? "" : "/";
    const int escritos = snprintf(destino, CAPACIDADE_CAMINHO, "%s%s%s", caminho, separador, nome);
    return escritos > 0 && escritos < CAPACIDADE_CAMINHO;
}

// The path of the folder reached, as the messages name it.
void escrever_feito(char* passo) {
    memcpy(passo, andamento.feito[0] == '\0' ? "." : andamento.feito,
           andamento.feito[0] == '\0' ? 2 : strlen(andamento.feito) + 1);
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

int abrir_em(int pasta, const char* nome, int opcoes) {
    return sem_pausas([=] { return openat(pasta, nome, opcoes); });
}

// Opens the folder nome of pasta, not following a link, for reading where it may be read and as a
// path alone where it may only be searched.
int abrir_pasta_em(int pasta, const char* nome) {
    const int descritor = abrir_em(pasta, nome, OPCOES_PASTA);
    if (descritor >= 0 || errno != EACCES) {
        return descritor;
    }
    return abrir_em(pasta, nome, OPCOES_PASTA_SO_CAMINHO);
}

void largar_atual() {
    if (andamento.atual_aberto) {
        close(andamento.atual);
    }
    andamento.atual = AT_FDCWD;
    andamento.atual_aberto = false;
}

void mover_para(int descritor) {
    largar_atual();
    andamento.atual = descritor;
    andamento.atual_aberto = true;
    andamento.estado_atual = nullptr;
}

// The root, as this process sees it, for an absolute target. Reached by its name in /proc, which
// an emulator's prefix for the guest's own files never holds: qemu-user (-L) takes "/" itself for
// that prefix, and would walk the target there. Without /proc, "/" is the root.
bool ir_para_raiz() {
    int raiz = abrir_em(AT_FDCWD, "/proc/self/root", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raiz < 0 && errno == EACCES) {
        raiz = abrir_em(AT_FDCWD, "/proc/self/root", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (raiz < 0 && e_ausencia(errno)) {
        raiz = abrir_pasta_em(AT_FDCWD, "/");
    }
    if (raiz < 0) {
        return false;
    }
    mover_para(raiz);
    memcpy(andamento.feito, "/", 2);
    return true;
}

// The link open as the path descritor (lstat's estado) is replaced on the way by its target:
// resto becomes the target and what was left after the link, and an absolute target starts again
// from the root. Its owner is checked first.
Passo seguir_ligacao(int descritor, const struct stat& estado, const char* nome, char* passo) {
    if (de_outro(estado, obter_utilizador())) {
        if (!juntar(andamento.feito, nome, passo)) {
            errno = ENAMETOOLONG;
            return Passo::falhou;
        }
        return Passo::alheio;
    }
    if (++andamento.saltos > SALTOS_MAXIMOS) {
        errno = ELOOP;
        return Passo::falhou;
    }
    char* const alvo = andamento.alvo;
    const ssize_t tamanho =
        sem_interrupcoes([&] { return readlinkat(descritor, "", alvo, CAPACIDADE_CAMINHO - 1); });
    if (tamanho < 0) {
        return Passo::falhou;
    }
    alvo[tamanho] = '\0';
    const int escritos = snprintf(andamento.juntado, CAPACIDADE_CAMINHO, "%s%s%s", alvo,
                                  andamento.resto[0] != '\0' ? "/" : "", andamento.resto);
    if (escritos <= 0 || escritos >= CAPACIDADE_CAMINHO) {
        errno = ENAMETOOLONG;
        return Passo::falhou;
    }
    memcpy(andamento.resto, andamento.juntado, static_cast<size_t>(escritos) + 1);
    andamento.por_ligacoes = true;
    if (alvo[0] == '/' && !ir_para_raiz()) {
        return Passo::falhou;
    }
    return Passo::seguir;
}

// The name, which the kernel would not open as a folder, opened as itself: a link is followed, a
// file in a folder's place means that nothing lies beneath it, and a folder there now (it changed
// under the walk) is opened again.
Passo ligacao_ou_nada(const char* nome, char* passo) {
    const int descritor = abrir_em(andamento.atual, nome, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descritor < 0) {
        return e_ausencia(errno) ? Passo::sem_pasta : Passo::falhou;
    }
    struct stat estado {};
    Passo resultado = Passo::sem_pasta;
    if (fstat(descritor, &estado) != 0) {
        resultado = Passo::falhou;
    } else if (S_ISLNK(estado.st_mode)) {
        resultado = seguir_ligacao(descritor, estado, nome, passo);
    } else if (S_ISDIR(estado.st_mode)) {
        resultado = Passo::mudou;
    }
    const int erro = errno;
    close(descritor);
    errno = erro;
    return resultado;
}

// Enters the folder nome of the folder reached, following a link in its place.
Passo entrar(const char* nome, char* passo) {
    for (int tentativa = 0; tentativa < TENTATIVAS; ++tentativa) {
        const int descritor = abrir_pasta_em(andamento.atual, nome);
        if (descritor >= 0) {
            mover_para(descritor);
            if (!juntar(andamento.feito, nome, andamento.juntado)) {
                errno = ENAMETOOLONG;
                return Passo::falhou;
            }
            memcpy(andamento.feito, andamento.juntado, strlen(andamento.juntado) + 1);
            return Passo::seguir;
        }
        // A link answers ENOTDIR to a folder's open that does not follow it, as a file does: what
        // lies there is told by opening it as itself.
        if (errno != ENOTDIR) {
            return e_ausencia(errno) ? Passo::sem_pasta : Passo::falhou;
        }
        const Passo resultado = ligacao_ou_nada(nome, passo);
        if (resultado != Passo::mudou) {
            return resultado;
        }
    }
    errno = EAGAIN;
    return Passo::falhou;
}

// Looks at the last name of a file's path: a link is followed, anything else (or nothing) is the
// end.
Passo olhar_ultimo(const char* nome, Caminhada* fim, char* passo) {
    if (strlen(nome) >= CAPACIDADE_NOME) {
        errno = ENAMETOOLONG;
        return Passo::falhou;
    }
    for (int tentativa = 0; tentativa < TENTATIVAS; ++tentativa) {
        struct stat estado {};
        if (sem_interrupcoes([&] {
                return fstatat(andamento.atual, nome, &estado, AT_SYMLINK_NOFOLLOW);
            }) != 0) {
            if (!e_ausencia(errno)) {
                return Passo::falhou;
            }
            fim->existe = false;
            memcpy(fim->nome, nome, strlen(nome) + 1);
            return Passo::chegou;
        }
        if (!S_ISLNK(estado.st_mode)) {
            fim->existe = true;
            fim->estado = estado;
            memcpy(fim->nome, nome, strlen(nome) + 1);
            return Passo::chegou;
        }
        const int descritor = abrir_em(andamento.atual, nome, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (descritor < 0) {
            if (!e_ausencia(errno)) {
                return Passo::falhou;
            }
            continue;
        }
        Passo resultado = Passo::mudou;
        if (fstat(descritor, &estado) != 0) {
            resultado = Passo::falhou;
        } else if (S_ISLNK(estado.st_mode)) {
            resultado = seguir_ligacao(descritor, estado, nome, passo);
        }
        const int erro = errno;
        close(descritor);
        errno = erro;
        if (resultado != Passo::mudou) {
            return resultado;
        }
    }
    errno = EAGAIN;
    return Passo::falhou;
}

// The folder reached, as the end needs it: a descriptor of its own (the working folder opened as
// "."), and what fstat finds of it. A folder that may not be read stays open as a path alone: it
// cannot be locked, and whoever locks it says so.
bool assentar_atual(struct stat* estado) {
    if (andamento.atual == AT_FDCWD) {
        const int descritor = abrir_pasta_em(AT_FDCWD, ".");
        if (descritor < 0) {
            return false;
        }
        mover_para(descritor);
    }
    if (andamento.estado_atual != nullptr) {
        *estado = *andamento.estado_atual;
        return true;
    }
    return fstat(andamento.atual, estado) == 0;
}

// The walk reached its end in the folder it stands in. Whose the folder is, then whose the file.
FimCaminhada terminar(Alvo alvo, Caminhada* fim, char* passo) {
    if (!assentar_atual(&fim->estado_pasta)) {
        return FimCaminhada::falhou;
    }
    fim->pasta = andamento.atual;
    fim->pasta_aberta = andamento.atual_aberto;
    fim->por_ligacoes = andamento.por_ligacoes;
    andamento.atual_aberto = false;
    const uid_t utilizador = obter_utilizador();
    if (alvo == Alvo::pasta) {
        fim->nome[0] = '\0';
        fim->existe = true;
        fim->estado = fim->estado_pasta;
    }
    escrever_feito(passo);
    if (de_outro(fim->estado_pasta, utilizador)) {
        largar_caminhada(fim);
        return FimCaminhada::alheio;
    }
    if (alvo == Alvo::ficheiro && fim->existe && strcmp(fim->nome, ".") != 0 &&
        de_outro(fim->estado, utilizador)) {
        largar_caminhada(fim);
        if (!juntar(andamento.feito, fim->nome, passo)) {
            passo[0] = '\0';
            return FimCaminhada::falhou;
        }
        return FimCaminhada::alheio;
    }
    return FimCaminhada::chegou;
}

// The path ran out at a folder: for a file's path, that folder stands for the file.
FimCaminhada terminar_na_pasta(Alvo alvo, Caminhada* fim, char* passo) {
    if (alvo == Alvo::ficheiro) {
        const FimCaminhada resultado = terminar(Alvo::pasta, fim, passo);
        memcpy(fim->nome, ".", 2);
        return resultado;
    }
    return terminar(alvo, fim, passo);
}

FimCaminhada falhar(const Partida& de, const char* caminho, char* passo) {
    const int erro = errno;
    largar_atual();
    if (!juntar(de.texto, caminho, passo)) {
        passo[0] = '\0';
    }
    errno = erro;
    return FimCaminhada::falhou;
}

bool comecar(const Partida& de, const char* caminho) {
    andamento.atual = de.pasta;
    andamento.atual_aberto = false;
    andamento.estado_atual = de.estado;
    andamento.por_ligacoes = false;
    andamento.saltos = 0;
    if (!copiar_caminho(andamento.feito, de.texto) || !copiar_caminho(andamento.resto, caminho)) {
        errno = ENAMETOOLONG;
        return false;
    }
    return caminho[0] != '/' || ir_para_raiz();
}

} // namespace

Identidade identidade_de(const struct stat& estado) {
    return Identidade{estado.st_dev, estado.st_ino, estado.st_size, estado.st_mtim};
}

bool identidades_iguais(const Identidade& a, const Identidade& b) {
    return mesmo_ficheiro(a, b) && a.tamanho == b.tamanho &&
           mesmo_tempo(a.modificacao, b.modificacao);
}

bool mesmo_tempo(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool mesmo_ficheiro(const Identidade& a, const Identidade& b) {
    return a.dispositivo == b.dispositivo && a.inode == b.inode;
}

bool de_outro_utilizador(const struct stat& estado) {
    return de_outro(estado, obter_utilizador());
}

FimCaminhada caminhar(const Partida& de, const char* caminho, Alvo alvo, Caminhada* fim,
                      char* passo) {
    fim->pasta = -1;
    fim->pasta_aberta = false;
    fim->nome[0] = '\0';
    fim->existe = false;
    fim->por_ligacoes = false;
    if (!comecar(de, caminho)) {
        return falhar(de, caminho, passo);
    }
    char* const nome = andamento.nome;
    for (;;) {
        tirar_nome(andamento.resto, nome);
        if (nome[0] == '\0') {
            const FimCaminhada terminado = terminar_na_pasta(alvo, fim, passo);
            return terminado == FimCaminhada::falhou ? falhar(de, caminho, passo) : terminado;
        }
        if (strcmp(nome, ".") == 0) {
            continue;
        }
        const bool ultimo = andamento.resto[0] == '\0';
        const Passo resultado = ultimo && alvo == Alvo::ficheiro && strcmp(nome, "..") != 0
                                    ? olhar_ultimo(nome, fim, passo)
                                    : entrar(nome, passo);
        switch (resultado) {
        case Passo::seguir:
        case Passo::mudou:
            continue;
        case Passo::chegou: {
            const FimCaminhada terminado = terminar(Alvo::ficheiro, fim, passo);
            return terminado == FimCaminhada::falhou ? falhar(de, caminho, passo) : terminado;
        }
        case Passo::sem_pasta:
            // Nothing lies beneath what is missing: no folder, no file, nothing to check.
            largar_atual();
            fim->por_ligacoes = andamento.por_ligacoes;
            escrever_feito(passo);
            return FimCaminhada::chegou;
        case Passo::alheio:
            largar_atual();
            return FimCaminhada::alheio;
        case Passo::falhou:
            return falhar(de, caminho, passo);
        }
    }
}

void largar_caminhada(Caminhada* caminhada) {
    if (caminhada->pasta_aberta) {
        close(caminhada->pasta);
    }
    caminhada->pasta = -1;
    caminhada->pasta_aberta = false;
}

bool mesmo_destino(const Caminhada& a, const Caminhada& b) {
    const bool mesmo_nome =
        a.pasta >= 0 && b.pasta >= 0 && a.estado_pasta.st_dev == b.estado_pasta.st_dev &&
        a.estado_pasta.st_ino == b.estado_pasta.st_ino && strcmp(a.nome, b.nome) == 0;
    const bool mesmo_inode = a.existe && b.existe && a.estado.st_dev == b.estado.st_dev &&
                             a.estado.st_ino == b.estado.st_ino;
    return mesmo_nome || mesmo_inode;
}

Presenca olhar_caminho(const char* caminho, const Identidade* visto, struct stat* estado) {
    if (sem_interrupcoes([&] { return stat(caminho, estado); }) != 0) {
        return e_ausencia(errno) ? Presenca::ausente : Presenca::ilegivel;
    }
    return visto != nullptr && identidades_iguais(identidade_de(*estado), *visto)
               ? Presenca::o_mesmo
               : Presenca::outro;
}
