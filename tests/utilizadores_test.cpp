// The program among the files of other users, as root and as a user run through setpriv: whose
// files it uses, whose it refuses, and what a save keeps of a file's group. Each test needs root's
// rights (and setpriv, to run as another user), says so at its start, and is skipped where they
// cannot be had.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::MENU;
using apoio::NOVA_PLANTA;
using apoio::NOVA_TAREFA;
using apoio::OUTRO_GRUPO;
using apoio::OUTRO_UTILIZADOR;
using apoio::PASTA_OCUPADA;
using apoio::Requisito;
using apoio::SAIDA;
using apoio::TERCEIRO_GRUPO;
using apoio::TERCEIRO_UTILIZADOR;

using Partilha = apoio::ProgramaNoExemplo;

// Another user's files are refused before any lock is taken, and a folder held by another
// program is met before the files in it are compared: nothing is looked at more closely than the
// check before it allowed.
TEST_F(Partilha, TheStartUpChecksComeInTheirOrder) {
    EXIGIR(Requisito::dar_a_outro);
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string saida;
    };
    const Caso casos[] = {
        {"another user's data folder, held by another program",
         [] { ASSERT_EQ(lchown("data", OUTRO_UTILIZADOR, OUTRO_GRUPO), 0); },
         "Erro: data pertence a outro utilizador; o programa não o usa.\n"},
        {"two paths to one file, in a folder held by another program",
         [] {
             fs::remove(FICHEIRO_TAREFAS);
             fs::create_hard_link(FICHEIRO_REGAS, FICHEIRO_TAREFAS);
         },
         PASTA_OCUPADA},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        caso.preparar();
        const int outro = open("data", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(outro, LOCK_EX | LOCK_NB), 0);
        const apoio::Execucao execucao = executar("8\n");
        close(outro);
        EXPECT_EQ(execucao.saida, caso.saida);
        EXPECT_EQ(execucao.estado, 1);
    }
}

// The program run through setpriv as OUTRO_UTILIZADOR, in a working folder of its own. No folder
// above it need be open to that user (the build may lie under a folder of root's alone): the
// program starts inside it, uses relative paths, and runs as a copy of itself that lies there too.
class OutroUtilizador : public Partilha {
  protected:
    void SetUp() override {
        EXIGIR(Requisito::dar_a_outro, Requisito::setpriv);
        Partilha::SetUp();
        fs::copy_file(apoio::programa(), "hortivante");
        fs::permissions("hortivante", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        apoio::dar_ao_outro_utilizador(pasta());
    }

    // The path of the built program follows the copy's as an argument, which the program
    // ignores.
    apoio::Execucao executar_como_utilizador(const std::string& entrada) const {
        std::vector<std::string> comando = apoio::como_outro_utilizador();
        comando.emplace_back("./hortivante");
        return executar(entrada, {}, comando);
    }
};

// A lock that cannot be taken is no lock: the program does not run unlocked.
TEST_F(OutroUtilizador, AFolderThatExistsButCannotBeOpenedForTheLockStopsTheProgram) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string saida;
    };
    const auto sem_bloqueio = [](const std::string& pasta) {
        return "Erro: não foi possível bloquear a pasta " + pasta + ".\n";
    };
    const Caso casos[] = {
        {"data may be entered but not read", [] { ASSERT_EQ(chmod("data", 0300), 0); },
         sem_bloqueio("data")},
        {"the folder a link leads to may be entered but not read",
         [] {
             apoio::ligar_plantas_a_reais();
             ASSERT_EQ(chmod("data/reais", 0300), 0);
         },
         sem_bloqueio("data/reais")},
        // Its way cannot be walked to its end: the first load fails before anything is read.
        {"data is a link to itself",
         [] {
             fs::remove_all("data");
             fs::create_symlink("data", "data");
         },
         "Erro: não foi possível ler data/plantas.csv\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        caso.preparar();
        apoio::dar_ao_outro_utilizador(pasta());
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_como_utilizador(std::string(NOVA_TAREFA) + "8\n");
        EXPECT_EQ(execucao.saida, caso.saida);
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// Root's files are no other user's; a third user's are.
TEST_F(OutroUtilizador, RootsFilesAreUsedAndAThirdUsersAreRefused) {
    struct Caso {
        const char* nome;
        const char* caminho; // given to dono
        const char* alheio;  // what the program refuses; nullptr: it runs
        uid_t dono;
        bool com_ligacao; // data/plantas.csv is a link to data/reais/plantas.csv
    };
    const Caso casos[] = {
        {"root's data folder", "data", nullptr, 0, false},
        {"root's data file", FICHEIRO_PLANTAS, nullptr, 0, false},
        {"root's link on the way", FICHEIRO_PLANTAS, nullptr, 0, true},
        {"a third user's data file", FICHEIRO_TAREFAS, FICHEIRO_TAREFAS, TERCEIRO_UTILIZADOR,
         false},
        {"a third user's link on the way", FICHEIRO_PLANTAS, FICHEIRO_PLANTAS, TERCEIRO_UTILIZADOR,
         true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.com_ligacao) {
            apoio::ligar_plantas_a_reais();
        }
        apoio::dar_ao_outro_utilizador(pasta());
        ASSERT_EQ(lchown(caso.caminho, caso.dono, caso.dono), 0);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_como_utilizador("8\n");
        if (caso.alheio == nullptr) {
            EXPECT_EQ(execucao.saida, apoio::carregamento() + MENU + SAIDA);
            EXPECT_EQ(execucao.estado, 0);
        } else {
            EXPECT_EQ(execucao.saida, "Erro: " + std::string(caso.alheio) +
                                          " pertence a outro utilizador; o programa não o usa.\n");
            EXPECT_EQ(execucao.estado, 1);
        }
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// A group the user is not in cannot be given to the new file, which gets the user's own: that
// group must not gain what the old one had.
TEST_F(OutroUtilizador, WhenTheGroupCannotBeKeptTheGroupGetsTheBitsOthersHave) {
    struct Caso {
        const char* nome;
        gid_t grupo;
        mode_t modo;
    };
    for (const Caso& caso : {Caso{"the user's own group", OUTRO_GRUPO, 0664},
                             Caso{"a group the user is not in", TERCEIRO_GRUPO, 0644}}) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        apoio::dar_ao_outro_utilizador(pasta());
        ASSERT_EQ(chown(FICHEIRO_PLANTAS, OUTRO_UTILIZADOR, caso.grupo), 0);
        ASSERT_EQ(chmod(FICHEIRO_PLANTAS, 0664), 0);
        const apoio::Execucao execucao = executar_como_utilizador(std::string(NOVA_PLANTA) + "8\n");
        EXPECT_TRUE(apoio::termina_com(execucao.saida, SAIDA)) << execucao.saida;
        struct stat estado {};
        ASSERT_EQ(stat(FICHEIRO_PLANTAS, &estado), 0);
        EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
        EXPECT_EQ(estado.st_uid, OUTRO_UTILIZADOR);
        EXPECT_EQ(estado.st_gid, OUTRO_GRUPO);
        EXPECT_EQ(estado.st_mode & 07777, caso.modo);
    }
}

// Root running in another user's folder must not follow that user's links, nor copy or replace
// that user's files: whatever on the way belongs to another user stops the program at once.
TEST_F(Partilha, AsRootWhateverOfAnotherUserOnTheWayStopsTheProgram) {
    EXIGIR(Requisito::dar_a_outro);
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string alheio;
    };
    const auto dar = [](const std::string& caminho) {
        ASSERT_EQ(lchown(caminho.c_str(), OUTRO_UTILIZADOR, OUTRO_GRUPO), 0) << caminho;
    };
    const Caso casos[] = {
        {"the data folder", [&] { dar("data"); }, "data"},
        {"a data file", [&] { dar(FICHEIRO_REGAS); }, FICHEIRO_REGAS},
        {"a link to a data file",
         [&] {
             apoio::ligar_plantas_a_reais();
             dar(FICHEIRO_PLANTAS);
         },
         FICHEIRO_PLANTAS},
        {"a link further on the way",
         [&] {
             apoio::ligar_plantas_a_reais();
             fs::remove(FICHEIRO_PLANTAS);
             fs::create_symlink("ponte", FICHEIRO_PLANTAS);
             fs::create_symlink("reais/plantas.csv", "data/ponte");
             dar("data/ponte");
         },
         "data/ponte"},
        {"a link in a folder's place on the way",
         [&] {
             apoio::ligar_plantas_a_reais();
             fs::remove(FICHEIRO_PLANTAS);
             fs::create_symlink("ponte/plantas.csv", FICHEIRO_PLANTAS);
             fs::create_symlink("reais", "data/ponte");
             dar("data/ponte");
         },
         "data/ponte"},
        {"the folder a link leads to",
         [&] {
             apoio::ligar_plantas_a_reais();
             dar("data/reais");
         },
         "data/reais"},
        {"the file a link leads to",
         [&] {
             apoio::ligar_plantas_a_reais();
             dar("data/reais/plantas.csv");
         },
         "data/reais/plantas.csv"},
        {"the folder an absolute link leads to",
         [&] {
             fs::create_directory("fora");
             fs::rename(FICHEIRO_TAREFAS, "fora/tarefas.csv");
             fs::create_symlink(pasta() + "/fora/tarefas.csv", FICHEIRO_TAREFAS);
             dar("fora");
         },
         pasta() + "/fora"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        fs::remove_all("fora");
        caso.preparar();
        const auto antes = apoio::conteudo_da_pasta(".");
        const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n");
        EXPECT_EQ(execucao.saida,
                  "Erro: " + caso.alheio + " pertence a outro utilizador; o programa não o usa.\n");
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("."), antes);
    }
}

// The group that the new file cannot keep must not get, through the ACL's owning-group entry,
// what the old group had; the named user and the mask stay as they were.
TEST_F(OutroUtilizador, WhenTheGroupCannotBeKeptTheACLsOwningGroupGetsWhatOthersHave) {
    EXIGIR(Requisito::ferramentas_acl, Requisito::acl);
    ASSERT_EQ(chown(FICHEIRO_PLANTAS, OUTRO_UTILIZADOR, TERCEIRO_GRUPO), 0);
    const std::string nomeado = std::to_string(apoio::UTILIZADOR_DAS_ACL);
    ASSERT_TRUE(apoio::dar_acl(FICHEIRO_PLANTAS, "u::rw,u:" + nomeado + ":rw,g::rw,m::rw,o::r"));
    const apoio::Execucao execucao = executar_como_utilizador(std::string(NOVA_PLANTA) + "8\n");
    EXPECT_TRUE(apoio::termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
    EXPECT_EQ(apoio::ler_acl(FICHEIRO_PLANTAS),
              "user::rw-\nuser:" + nomeado + ":rw-\ngroup::r--\nmask::rw-\nother::r--\n\n");
}

} // namespace
