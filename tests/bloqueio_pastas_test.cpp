// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "bloqueio_pastas.hpp"

#include "apoio.hpp"
#include "maquina.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class BloqueioPastas : public testing::Test {
  protected:
    void TearDown() override {
        libertar_pastas();
    }

    // Whether another open file description of the folder could take its lock now.
    static bool livre(const char* pasta) {
        const int outro = open(pasta, O_RDONLY | O_DIRECTORY);
        const bool tomado = outro >= 0 && flock(outro, LOCK_EX | LOCK_NB) == 0;
        if (outro >= 0) {
            close(outro);
        }
        return tomado;
    }

    apoio::PastaTemporaria pasta_;
};

TEST_F(BloqueioPastas, AFolderStaysLockedUntilTheLocksAreGivenUp) {
    fs::create_directory("data");
    EXPECT_EQ(bloquear_pasta("data"), Bloqueio::tomado);
    EXPECT_FALSE(livre("data"));
    libertar_pastas();
    EXPECT_TRUE(livre("data"));
}

TEST_F(BloqueioPastas, AFolderThatAnotherProgramHoldsIsBusy) {
    fs::create_directory("data");
    // Closed before any assertion can end the test; a lock taken implies it opened.
    const int outro = open("data", O_RDONLY | O_DIRECTORY);
    const int tomado = flock(outro, LOCK_EX | LOCK_NB);
    const Bloqueio enquanto_tomado = bloquear_pasta("data");
    close(outro);
    ASSERT_EQ(tomado, 0);
    EXPECT_EQ(enquanto_tomado, Bloqueio::ocupado);
    EXPECT_EQ(bloquear_pasta("data"), Bloqueio::tomado);
}

// A second lock of this process on a folder it holds would look like another program's: each
// folder is locked once, whichever path reaches it.
TEST_F(BloqueioPastas, OneFolderReachedByTwoPathsIsLockedOnce) {
    fs::create_directories("data/reais");
    fs::create_symlink("data/reais", "atalho");
    EXPECT_EQ(bloquear_pasta("data/reais"), Bloqueio::tomado);
    EXPECT_EQ(bloquear_pasta("atalho"), Bloqueio::tomado);
    EXPECT_EQ(bloquear_pasta("data/../data/reais"), Bloqueio::tomado);
    EXPECT_EQ(bloquear_pasta("data"), Bloqueio::tomado);
    EXPECT_FALSE(livre("data"));
    EXPECT_FALSE(livre("data/reais"));
    libertar_pastas();
    EXPECT_TRUE(livre("data/reais"));
}

TEST_F(BloqueioPastas, WhatIsNoFolderHasNothingToLock) {
    apoio::escrever_ficheiro("ficheiro", "");
    EXPECT_EQ(bloquear_pasta("nada"), Bloqueio::sem_pasta);
    EXPECT_EQ(bloquear_pasta("ficheiro"), Bloqueio::sem_pasta);
    EXPECT_EQ(bloquear_pasta("ficheiro/dentro"), Bloqueio::sem_pasta);
}

TEST_F(BloqueioPastas, AFolderThatCannotBeOpenedCannotBeLocked) {
    fs::create_symlink("volta", "ida");
    fs::create_symlink("ida", "volta");
    EXPECT_EQ(bloquear_pasta("ida"), Bloqueio::impossivel);
}

// A folder that may be entered but not read (0300) cannot be opened, by a process that its bits
// bind: the other user, where the tests run as root.
TEST_F(BloqueioPastas, AFolderThatMayNotBeReadCannotBeLocked) {
    EXIGIR(apoio::Requisito::direitos_valem);
    fs::create_directory("fechada");
    fs::permissions("fechada", fs::perms::owner_write | fs::perms::owner_exec);
    EXPECT_EQ(apoio::com_direitos_que_valem([] {
                  const Bloqueio bloqueio = bloquear_pasta("fechada");
                  libertar_pastas();
                  return bloqueio == Bloqueio::impossivel ? 0 : 1;
              }),
              0);
    fs::permissions("fechada", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(apoio::com_direitos_que_valem([] {
                  const Bloqueio bloqueio = bloquear_pasta("fechada");
                  libertar_pastas();
                  return bloqueio == Bloqueio::tomado ? 0 : 1;
              }),
              0)
        << "the same folder, readable, is locked by the same user";
}

// The data folder and the folders of three data files.
TEST_F(BloqueioPastas, HoldsUpToFourFolders) {
    for (const char* pasta : {"a", "b", "c", "d", "e"}) {
        fs::create_directory(pasta);
    }
    for (const char* pasta : {"a", "b", "c", "d"}) {
        EXPECT_EQ(bloquear_pasta(pasta), Bloqueio::tomado) << pasta;
    }
    EXPECT_EQ(bloquear_pasta("e"), Bloqueio::impossivel);
    EXPECT_TRUE(livre("e"));
    EXPECT_EQ(bloquear_pasta("a"), Bloqueio::tomado);
}

} // namespace
