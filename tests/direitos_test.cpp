// What a save and a load's copy give a new file of the rights of the one it stands for, seen from
// outside: its bits before any byte (under strace), its ACL (setfacl and getfacl) and its
// extended attributes. A test says at its start what it needs (a tool, a file system
// that takes ACLs or attributes) and is skipped where that is missing.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::NOVA_PLANTA;
using apoio::NOVA_TAREFA;
using apoio::REGA_RECUSADA;
using apoio::SAIDA;

using apoio::Requisito;
using Partilha = apoio::ProgramaNoExemplo;

// The user that the ACLs name, which no account of the machine has.
std::string nomeado() {
    return std::to_string(apoio::UTILIZADOR_DAS_ACL);
}

// No one but the owner may open a temporary file or a copy while it is being made: each is
// created 0600, whatever the umask, and gets its owner and bits before its first byte.
TEST_F(Partilha, NewFilesAreCreatedForTheOwnerAloneAndGetTheirBitsBeforeAnyByte) {
    EXIGIR(Requisito::rastrear);
    apoio::escrever_ficheiro(FICHEIRO_REGAS, apoio::exemplo("regas.csv") + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_PLANTAS, FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
        ASSERT_EQ(chmod(caminho, 0640), 0);
    }
    const apoio::Execucao execucao = executar(
        std::string(NOVA_TAREFA) + "8\n", [] { umask(0); },
        apoio::sob_strace({"-e", "trace=openat,fchown,fchmod,write,close"}));
    EXPECT_TRUE(apoio::termina_com(execucao.saida, SAIDA)) << execucao.saida;
    const std::vector<apoio::Chamada> chamadas = apoio::ler_rastro("rastro");
    std::vector<std::string> criados;
    for (size_t i = 0; i < chamadas.size(); ++i) {
        const std::vector<std::string>& argumentos = chamadas[i].argumentos;
        if (chamadas[i].nome != "openat" || argumentos.size() < 3 ||
            argumentos[2].find("O_CREAT") == std::string::npos) {
            continue;
        }
        const std::string criado =
            apoio::caminho_em(argumentos[0], argumentos[1], fs::canonical(".").string());
        criados.push_back(criado);
        EXPECT_EQ(argumentos.size(), 4u) << criado;
        EXPECT_EQ(argumentos[2], "O_WRONLY|O_CREAT|O_EXCL|O_CLOEXEC") << criado;
        EXPECT_EQ(argumentos.back(), "0600") << criado;
        // The calls on the new descriptor, up to its close (a replacement's stays open, the file
        // the run holds): owner, then bits, then the bytes.
        const std::string descritor = apoio::descritor(chamadas[i].retorno).numero;
        std::vector<std::string> depois;
        for (size_t j = i + 1; j < chamadas.size(); ++j) {
            const apoio::Chamada& seguinte = chamadas[j];
            if (apoio::descritor(seguinte.argumentos[0]).numero != descritor) {
                continue;
            }
            if (seguinte.nome == "close") {
                break;
            }
            if (depois.empty() || depois.back() != seguinte.nome) {
                depois.push_back(seguinte.nome);
            }
        }
        EXPECT_EQ(depois, (std::vector<std::string>{"fchown", "fchmod", "write"})) << criado;
    }
    EXPECT_EQ(criados, (std::vector<std::string>{"data/regas.csv.bak.tmp", "data/regas.csv.tmp",
                                                 "data/tarefas.csv.tmp"}));
    for (const char* caminho : {"data/regas.csv.bak", FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
        struct stat estado {};
        ASSERT_EQ(stat(caminho, &estado), 0) << caminho;
        EXPECT_EQ(estado.st_mode & 07777, 0640u) << caminho;
    }
    fs::remove("rastro");
}

// A named user with a mask narrower than that user's entry: a chmod after the ACL would rewrite
// the mask, and a file that lost its ACL would show no named user at all.
TEST_F(Partilha, ASaveAndALoadsCopyKeepTheFilesACLWithItsMask) {
    EXIGIR(Requisito::ferramentas_acl, Requisito::acl);
    apoio::escrever_ficheiro(FICHEIRO_REGAS, apoio::exemplo("regas.csv") + REGA_RECUSADA);
    const std::string regras = "u:" + nomeado() + ":rw,g::r,m::r,o::---";
    ASSERT_TRUE(apoio::dar_acl(FICHEIRO_PLANTAS, regras));
    ASSERT_TRUE(apoio::dar_acl(FICHEIRO_REGAS, regras));
    const std::string acl = apoio::ler_acl(FICHEIRO_PLANTAS);
    ASSERT_NE(acl.find("user:" + nomeado() + ":rw-"), std::string::npos) << acl;
    ASSERT_NE(acl.find("mask::r--"), std::string::npos) << acl;
    const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
    EXPECT_TRUE(apoio::termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
    EXPECT_EQ(apoio::ler_ficheiro("data/regas.csv.bak"),
              apoio::exemplo("regas.csv") + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_PLANTAS, "data/regas.csv.bak", FICHEIRO_REGAS}) {
        EXPECT_EQ(apoio::ler_acl(caminho), acl) << caminho;
    }
}

// The new file takes its attributes from the file it replaces, not from its folder: a default
// ACL that the old file did not have gives the new one no access ACL.
TEST_F(Partilha, ASaveDropsTheACLThatTheFoldersDefaultGaveTheNewFile) {
    EXIGIR(Requisito::ferramentas_acl, Requisito::acl);
    const std::string sem_acl = apoio::ler_acl(FICHEIRO_PLANTAS);
    ASSERT_TRUE(apoio::dar_acl("data", "u:" + nomeado() + ":rwx", true));
    const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
    EXPECT_TRUE(apoio::termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
    EXPECT_EQ(apoio::ler_acl(FICHEIRO_PLANTAS), sem_acl);
}

// The value of a user.* extended attribute; empty when it has none.
std::string ler_atributo(const char* caminho, const char* nome) {
    char valor[256];
    const ssize_t tamanho = getxattr(caminho, nome, valor, sizeof valor);
    return tamanho > 0 ? std::string(valor, static_cast<size_t>(tamanho)) : "";
}

TEST_F(Partilha, ASaveAndALoadsCopyKeepTheFilesExtendedAttributes) {
    EXIGIR(Requisito::atributos);
    const char* const nome = "user.hortivante.origem";
    const std::string valor = "horta do quintal";
    apoio::escrever_ficheiro(FICHEIRO_REGAS, apoio::exemplo("regas.csv") + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
        ASSERT_EQ(setxattr(caminho, nome, valor.data(), valor.size(), 0), 0) << strerror(errno);
    }
    const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n");
    EXPECT_TRUE(apoio::termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_TAREFAS).find("Mondar a horta"), std::string::npos);
    EXPECT_EQ(apoio::ler_ficheiro("data/regas.csv.bak"),
              apoio::exemplo("regas.csv") + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_TAREFAS, "data/regas.csv.bak", FICHEIRO_REGAS}) {
        EXPECT_EQ(ler_atributo(caminho, nome), valor) << caminho;
    }
}

} // namespace
