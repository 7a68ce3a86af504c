// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/bloqueio_pastas.hpp"

#include "ficheiros/caminhos.hpp"

#include "apoio.hpp"
#include "maquina.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class BloqueioPastas : public testing::Test {
  protected:
    void TearDown() override {
        libertar_pastas();
    }

    // Opens the folder at caminho as a walk does, with these options, and hands it to the locks;
    // *bloqueada gets the descriptor that holds it.
    static Bloqueio bloquear(const char* caminho, int* bloqueada = nullptr,
                             int opcoes = O_RDONLY | O_DIRECTORY | O_CLOEXEC) {
        const int descritor = open(caminho, opcoes);
        struct stat estado {};
        EXPECT_EQ(fstat(descritor, &estado), 0) << caminho;
        int tomada = -1;
        const Bloqueio bloqueio = bloquear_pasta(descritor, estado, &tomada);
        if (bloqueada != nullptr) {
            *bloqueada = tomada;
        }
        return bloqueio;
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

    static bool aberto(int descritor) {
        return fcntl(descritor, F_GETFD) != -1;
    }

    apoio::PastaTemporaria pasta_;
};

TEST_F(BloqueioPastas, AFolderStaysLockedUntilTheLocksAreGivenUp) {
    fs::create_directory("data");
    int bloqueada = -1;
    EXPECT_EQ(bloquear("data", &bloqueada), Bloqueio::tomado);
    EXPECT_FALSE(livre("data"));
    struct stat estado {};
    ASSERT_EQ(stat("data", &estado), 0);
    EXPECT_EQ(pasta_bloqueada(estado), bloqueada);
    libertar_pastas();
    EXPECT_TRUE(livre("data"));
    EXPECT_FALSE(aberto(bloqueada));
    EXPECT_EQ(pasta_bloqueada(estado), -1);
}

TEST_F(BloqueioPastas, AFolderThatAnotherProgramHoldsIsBusy) {
    fs::create_directory("data");
    // Closed before any assertion can end the test; a lock taken implies it opened.
    const int outro = open("data", O_RDONLY | O_DIRECTORY);
    const int tomado = flock(outro, LOCK_EX | LOCK_NB);
    const Bloqueio enquanto_tomado = bloquear("data");
    close(outro);
    ASSERT_EQ(tomado, 0);
    EXPECT_EQ(enquanto_tomado, Bloqueio::ocupado);
    EXPECT_EQ(bloquear("data"), Bloqueio::tomado);
}

// A second lock of this process on a folder it holds would look like another program's: each
// folder is locked once, whichever path reached it, and the descriptor that holds it is the one
// handed back.
TEST_F(BloqueioPastas, OneFolderReachedByTwoPathsIsLockedOnce) {
    fs::create_directories("data/reais");
    fs::create_symlink("data/reais", "atalho");
    int primeira = -1;
    EXPECT_EQ(bloquear("data/reais", &primeira), Bloqueio::tomado);
    for (const char* caminho : {"atalho", "data/../data/reais"}) {
        const int descritor = open(caminho, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat estado {};
        EXPECT_EQ(fstat(descritor, &estado), 0);
        int bloqueada = -1;
        EXPECT_EQ(bloquear_pasta(descritor, estado, &bloqueada), Bloqueio::tomado) << caminho;
        EXPECT_EQ(bloqueada, primeira) << caminho;
        EXPECT_FALSE(aberto(descritor)) << caminho << ": kept though the folder was held";
    }
    EXPECT_EQ(bloquear("data"), Bloqueio::tomado);
    EXPECT_FALSE(livre("data"));
    EXPECT_FALSE(livre("data/reais"));
    libertar_pastas();
    EXPECT_TRUE(livre("data/reais"));
}

// A folder that may be entered but not read (0300) is walked into as a path alone, by a process
// that its bits bind (the other user, where the tests run as root): that folder cannot be locked,
// and the same folder, readable, is.
TEST_F(BloqueioPastas, AFolderThatMayNotBeReadCannotBeLocked) {
    EXIGIR(apoio::Requisito::direitos_valem);
    fs::create_directory("fechada");
    fs::permissions("fechada", fs::perms::owner_write | fs::perms::owner_exec);
    const auto bloquear_caminhando = [](Bloqueio esperado) {
        return apoio::com_direitos_que_valem([esperado] {
            Caminhada fim{};
            char passo[CAPACIDADE_CAMINHO];
            const Partida atual{AT_FDCWD, nullptr, ""};
            if (caminhar(atual, "fechada", Alvo::pasta, &fim, passo) != FimCaminhada::chegou ||
                fim.pasta < 0) {
                return 2;
            }
            int bloqueada = -1;
            const Bloqueio bloqueio = bloquear_pasta(fim.pasta, fim.estado_pasta, &bloqueada);
            libertar_pastas();
            return bloqueio == esperado ? 0 : 1;
        });
    };
    EXPECT_EQ(bloquear_caminhando(Bloqueio::impossivel), 0);
    fs::permissions("fechada", fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(bloquear_caminhando(Bloqueio::tomado), 0)
        << "the same folder, readable, is locked by the same user";
}

// A folder that may be searched but not read is walked through as a path alone, which takes no
// lock: that folder cannot be locked, and its descriptor is not kept.
TEST_F(BloqueioPastas, AFolderOpenAsAPathAloneCannotBeLocked) {
    fs::create_directory("fechada");
    const int descritor = open("fechada", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat estado {};
    EXPECT_EQ(fstat(descritor, &estado), 0);
    int bloqueada = -1;
    EXPECT_EQ(bloquear_pasta(descritor, estado, &bloqueada), Bloqueio::impossivel);
    EXPECT_FALSE(aberto(descritor));
    EXPECT_TRUE(livre("fechada"));
    EXPECT_EQ(pasta_bloqueada(estado), -1);
}

// The data folder and the folders of three data files.
TEST_F(BloqueioPastas, HoldsUpToFourFolders) {
    for (const char* pasta : {"a", "b", "c", "d", "e"}) {
        fs::create_directory(pasta);
    }
    for (const char* pasta : {"a", "b", "c", "d"}) {
        EXPECT_EQ(bloquear(pasta), Bloqueio::tomado) << pasta;
    }
    EXPECT_EQ(bloquear("e"), Bloqueio::impossivel);
    EXPECT_TRUE(livre("e"));
    EXPECT_EQ(bloquear("a"), Bloqueio::tomado);
}

} // namespace
