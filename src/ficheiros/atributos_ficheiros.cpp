// atributos_ficheiros: what a new file takes from the file it replaces or copies: owner, group,
// permission bits, extended attributes, the POSIX ACL.
//
// The order matters. A change of owner clears the set-user and set-group bits, so it comes before
// the bits. A chmod rewrites an ACL's mask, so the ACL comes after them.
//
// The ACL is copied as the extended attribute the kernel keeps it in, so no library beyond the C
// library is needed. It is read and written whole except in one case: when the group cannot be
// kept, its owning-group entry must not give the new group the old group's rights.
//
// Attributes that cannot be read are never taken for none: a file that silently lost its ACL
// would give its group the mask's rights.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/atributos_ficheiros.hpp"

#include "ficheiros/chamadas_sistema.hpp"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr mode_t BITS_PERMISSAO = 07777;
constexpr mode_t BITS_GRUPO = 0070;
constexpr mode_t BITS_OUTROS = 0007;
constexpr int DESLOCAMENTO_GRUPO = 3;
constexpr mode_t MODO_CRIACAO_SIMPLES = 0666;

// The longest list of names and the longest value that the kernel hands out (XATTR_LIST_MAX,
// XATTR_SIZE_MAX): any set of attributes a file can hold is read whole. Static, for no frame may
// hold them.
constexpr size_t CAPACIDADE_ATRIBUTOS = 65536;
char nomes[CAPACIDADE_ATRIBUTOS];
char valor[CAPACIDADE_ATRIBUTOS];

constexpr char ACL_DE_ACESSO[] = "system.posix_acl_access";
constexpr char ACL_POR_OMISSAO[] = "system.posix_acl_default";

// An ACL as an extended attribute has one layout on every machine: a 4-byte version, then
// entries of a 16-bit tag, 16-bit permissions and a 32-bit identifier, all little-endian.
constexpr size_t CABECALHO_ACL = 4;
constexpr size_t ENTRADA_ACL = 8;
constexpr size_t PERMISSOES_NA_ENTRADA = 2;
constexpr unsigned ETIQUETA_DONO = 0x01;
constexpr unsigned ETIQUETA_GRUPO_DONO = 0x04;
constexpr unsigned ETIQUETA_MASCARA = 0x10;
constexpr unsigned ETIQUETA_OUTROS = 0x20;
constexpr unsigned BITS_DE_CLASSE = 07;
constexpr int DESLOCAMENTO_DONO = 6;
constexpr unsigned BITS_POR_BYTE = 8;
constexpr unsigned BYTE = 0xff;

unsigned ler_16_bits(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return b[0] | static_cast<unsigned>(b[1]) << BITS_POR_BYTE;
}

void escrever_16_bits(char* bytes, unsigned valor_16) {
    bytes[0] = static_cast<char>(valor_16 & BYTE);
    bytes[1] = static_cast<char>((valor_16 >> BITS_POR_BYTE) & BYTE);
}

// Gives the ACL's owning-group entry the permissions of its entry for others.
void igualar_grupo_aos_outros(char* acl, size_t tamanho) {
    unsigned outros = 0;
    for (size_t p = CABECALHO_ACL; p + ENTRADA_ACL <= tamanho; p += ENTRADA_ACL) {
        if (ler_16_bits(acl + p) == ETIQUETA_OUTROS) {
            outros = ler_16_bits(acl + p + PERMISSOES_NA_ENTRADA);
        }
    }
    for (size_t p = CABECALHO_ACL; p + ENTRADA_ACL <= tamanho; p += ENTRADA_ACL) {
        if (ler_16_bits(acl + p) == ETIQUETA_GRUPO_DONO) {
            escrever_16_bits(acl + p + PERMISSOES_NA_ENTRADA, outros);
        }
    }
}

// The value of the attribute nome of the open file into valor; as fgetxattr, a call interrupted
// by a signal made again.
ssize_t ler_atributo(int descritor, const char* nome) {
    return sem_interrupcoes([&] { return fgetxattr(descritor, nome, valor, sizeof valor); });
}

ssize_t listar_atributos(int descritor) {
    return sem_interrupcoes([&] { return flistxattr(descritor, nomes, sizeof nomes); });
}

// A failed read of an attribute that means there is none: the file system keeps no attributes,
// or this one is not there (it was removed while the list was read).
bool sem_atributo(int erro) {
    return erro == ENOTSUP || erro == ENODATA;
}

bool mudar_bits(int descritor, mode_t bits) {
    return sem_interrupcoes([&] { return fchmod(descritor, bits); }) == 0;
}

mode_t ler_mascara() {
    const mode_t mascara = umask(0);
    umask(mascara);
    return mascara;
}

// The permissions of one class (owner, group, others) of mode.
unsigned classe(mode_t modo, int deslocamento) {
    return (static_cast<unsigned>(modo) >> deslocamento) & BITS_DE_CLASSE;
}

// What a create of this mode makes of a folder's default ACL: its owner, group class (the mask,
// or the owning group without one) and others' entries limited by the mode, as the kernel does.
void limitar_acl_ao_modo(char* acl, size_t tamanho, mode_t modo) {
    bool com_mascara = false;
    for (size_t p = CABECALHO_ACL; p + ENTRADA_ACL <= tamanho; p += ENTRADA_ACL) {
        com_mascara = com_mascara || ler_16_bits(acl + p) == ETIQUETA_MASCARA;
    }
    const unsigned etiqueta_grupo = com_mascara ? ETIQUETA_MASCARA : ETIQUETA_GRUPO_DONO;
    for (size_t p = CABECALHO_ACL; p + ENTRADA_ACL <= tamanho; p += ENTRADA_ACL) {
        const unsigned etiqueta = ler_16_bits(acl + p);
        int deslocamento = -1;
        if (etiqueta == ETIQUETA_DONO) {
            deslocamento = DESLOCAMENTO_DONO;
        } else if (etiqueta == etiqueta_grupo) {
            deslocamento = DESLOCAMENTO_GRUPO;
        } else if (etiqueta == ETIQUETA_OUTROS) {
            deslocamento = 0;
        }
        if (deslocamento >= 0) {
            char* const permissoes = acl + p + PERMISSOES_NA_ENTRADA;
            escrever_16_bits(permissoes, ler_16_bits(permissoes) & classe(modo, deslocamento));
        }
    }
}

// Gives descritor the attribute nome with the value in valor, of tamanho bytes; as fsetxattr, a
// call interrupted by a signal made again. A file that cannot take it but holds that very value
// already (a label its file system gave it) has it: nothing is bent.
bool dar_atributo(int descritor, const char* nome, size_t tamanho) {
    const int resultado =
        sem_interrupcoes([&] { return fsetxattr(descritor, nome, valor, tamanho, 0); });
    if (resultado == 0) {
        return true;
    }
    static char atual[CAPACIDADE_ATRIBUTOS];
    const ssize_t tem =
        sem_interrupcoes([&] { return fgetxattr(descritor, nome, atual, sizeof atual); });
    return tem == static_cast<ssize_t>(tamanho) && memcmp(atual, valor, tamanho) == 0;
}

// Takes from descritor the ACL its folder's default gave it. True when it has none now.
bool tirar_acl(int descritor) {
    return sem_interrupcoes([&] { return fremovexattr(descritor, ACL_DE_ACESSO); }) == 0 ||
           sem_atributo(errno);
}

// The file was created with MODO_CRIACAO, which limited an ACL it took from its folder's default
// more than a plain create would have: that ACL is laid again, limited by the mode of a plain
// create, and the kernel derives the bits from it. Without a default ACL, the umask applies.
Atribuicao dar_bits_de_criacao(int descritor, int pasta, bool* sem_atributos) {
    const ssize_t tamanho = ler_atributo(pasta, ACL_POR_OMISSAO);
    if (tamanho < 0 && !sem_atributo(errno)) {
        return Atribuicao::incompleta;
    }
    *sem_atributos = tamanho <= 0;
    if (tamanho > 0) {
        limitar_acl_ao_modo(valor, static_cast<size_t>(tamanho), MODO_CRIACAO_SIMPLES);
        return dar_atributo(descritor, ACL_DE_ACESSO, static_cast<size_t>(tamanho))
                   ? Atribuicao::feita
                   : Atribuicao::incompleta;
    }
    return mudar_bits(descritor, MODO_CRIACAO_SIMPLES & ~ler_mascara()) ? Atribuicao::feita
                                                                        : Atribuicao::sem_bits;
}

// What became of the model's owner and group.
enum class Dono { mantido, sem_grupo, falhou };

int mudar_dono(int descritor, uid_t dono, gid_t grupo) {
    return sem_interrupcoes([&] { return fchown(descritor, dono, grupo); });
}

// Owner and group of the model. Only the lack of a right (EPERM) is a harmless refusal: any other
// failure is no answer.
Dono dar_dono(int descritor, const struct stat& estado) {
    if (mudar_dono(descritor, estado.st_uid, estado.st_gid) == 0) {
        return Dono::mantido;
    }
    if (errno != EPERM) {
        return Dono::falhou;
    }
    // Only a privileged process may give a file away, but the group may still be one of ours.
    if (mudar_dono(descritor, static_cast<uid_t>(-1), estado.st_gid) == 0) {
        return Dono::mantido;
    }
    return errno == EPERM ? Dono::sem_grupo : Dono::falhou;
}

// Every extended attribute of the model that descritor will take. An ACL that the new file got
// from its folder's default, and that the model does not have, is taken away. False when the
// model's attributes could not be read, or the file could not be given them.
bool copiar_atributos_estendidos(int descritor, const Modelo& modelo, bool grupo_mantido,
                                 bool* sem_atributos) {
    const ssize_t total = modelo.sem_atributos ? 0 : listar_atributos(modelo.descritor);
    if (total < 0 && errno != ENOTSUP) {
        return false;
    }
    *sem_atributos = total <= 0;
    bool com_acl = false;
    for (ssize_t p = 0; p < total; p += static_cast<ssize_t>(strlen(nomes + p)) + 1) {
        const char* const nome = nomes + p;
        const ssize_t tamanho = ler_atributo(modelo.descritor, nome);
        if (tamanho < 0 && sem_atributo(errno)) {
            continue;
        }
        if (tamanho < 0) {
            return false;
        }
        const bool acl = strcmp(nome, ACL_DE_ACESSO) == 0;
        com_acl = com_acl || acl;
        if (acl && !grupo_mantido) {
            igualar_grupo_aos_outros(valor, static_cast<size_t>(tamanho));
        }
        if (!dar_atributo(descritor, nome, static_cast<size_t>(tamanho))) {
            return false;
        }
    }
    return com_acl || tirar_acl(descritor);
}

} // namespace

Atribuicao dar_atributos(int descritor, int pasta, const Modelo* modelo, bool* sem_atributos) {
    *sem_atributos = false;
    if (modelo == nullptr) {
        return dar_bits_de_criacao(descritor, pasta, sem_atributos);
    }
    const Dono dono = dar_dono(descritor, modelo->estado);
    if (dono == Dono::falhou) {
        return Atribuicao::sem_bits;
    }
    const bool grupo_mantido = dono == Dono::mantido;
    mode_t bits = modelo->estado.st_mode & BITS_PERMISSAO;
    if (!grupo_mantido) {
        bits = (bits & ~BITS_GRUPO) | (bits & BITS_OUTROS) << DESLOCAMENTO_GRUPO;
    }
    if (!mudar_bits(descritor, bits)) {
        return Atribuicao::sem_bits;
    }
    return copiar_atributos_estendidos(descritor, *modelo, grupo_mantido, sem_atributos)
               ? Atribuicao::feita
               : Atribuicao::incompleta;
}
