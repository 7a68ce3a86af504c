// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "pasta_dados.hpp"

#include "apoio.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PastaDados : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory("data");
    }

    apoio::PastaTemporaria pasta_;
};

TEST_F(PastaDados, TheDataDirectoryLockKeepsASecondProgramOut) {
    // Closed before any assertion can end the test; a lock taken implies it opened.
    const int outro = open("data", O_RDONLY | O_DIRECTORY);
    const int bloqueada = flock(outro, LOCK_EX | LOCK_NB);
    const apoio::Capturada recusado = apoio::capturar(abrir_pasta_dados);
    close(outro);
    ASSERT_EQ(bloqueada, 0);
    EXPECT_EQ(
        recusado,
        apoio::recusa("Erro: a pasta data já está a ser usada por outra execução do programa.\n"));

    EXPECT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
    const int terceiro = open("data", O_RDONLY | O_DIRECTORY);
    EXPECT_NE(flock(terceiro, LOCK_EX | LOCK_NB), 0);
    fechar_pasta_dados();
    EXPECT_EQ(flock(terceiro, LOCK_EX | LOCK_NB), 0);
    close(terceiro);
}

TEST_F(PastaDados, WithoutADataDirectoryNoLockIsNeeded) {
    fs::remove_all("data");
    EXPECT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
    fechar_pasta_dados();
}

// A way that cannot be walked to its end is neither accepted nor refused at start-up: the path is
// marked for its load to fail, and the other paths are checked and locked as usual. When it is
// the data folder's, the first data path is marked and nothing more is done.
TEST_F(PastaDados, AWayThatCannotBeLookedAtIsLeftForItsLoadToFail) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        bool verificados[TOTAL_FICHEIROS];
    };
    const Caso casos[] = {
        {"links that loop at the waterings",
         [] { fs::create_symlink("regas.csv", "data/regas.csv"); },
         {true, false, true}},
        {"a data folder that links to itself",
         [] {
             fs::remove_all("data");
             fs::create_symlink("data", "data");
         },
         {false, true, true}},
        {"every way whole", [] {}, {true, true, true}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("data");
        fs::create_directory("data");
        caso.preparar();
        EXPECT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
        for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
            EXPECT_EQ(caminho_verificado(static_cast<FicheiroDados>(i)),
                      caso.verificados[i] ? 1 : 0)
                << i;
        }
        fechar_pasta_dados();
        EXPECT_EQ(caminho_verificado(FICHEIRO_PLANTAS), 1) << "given up with the rest";
    }
}

// During a session the way to a data file may change: a save writes only through a way the
// start-up would have taken, and a missing file is no refusal.
TEST_F(PastaDados, ASaveWritesOnlyThroughAWayTheStartUpWouldHaveTaken) {
    struct Caso {
        const char* nome;
        std::function<void()> mudar; // after the start-up
        int resultado;
    };
    const Caso casos[] = {
        {"a plain file", [] { apoio::escrever_ficheiro("data/regas.csv", ""); }, 1},
        {"nothing there yet", [] {}, 1},
        {"a link to a file in data",
         [] {
             apoio::escrever_ficheiro("data/outro.csv", "");
             fs::create_symlink("outro.csv", "data/regas.csv");
         },
         1},
        {"a folder", [] { fs::create_directory("data/regas.csv"); }, 0},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("data/regas.csv", 0600), 0); }, 0},
        {"a link to another data file",
         [] {
             apoio::escrever_ficheiro("data/plantas.csv", "");
             fs::create_symlink("plantas.csv", "data/regas.csv");
         },
         0},
        {"two links to one file not created yet",
         [] {
             fs::create_symlink("nenhum.csv", "data/tarefas.csv");
             fs::create_symlink("nenhum.csv", "data/regas.csv");
         },
         0},
        {"links that loop", [] { fs::create_symlink("regas.csv", "data/regas.csv"); }, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("data");
        fs::create_directory("data");
        ASSERT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
        caso.mudar();
        EXPECT_EQ(apoio::capturar([] { return verificar_caminho(FICHEIRO_REGAS); }),
                  (apoio::Capturada{"", caso.resultado}));
        fechar_pasta_dados();
    }
}

// A folder a data file now links into is locked like those of the start-up, and held; one that
// another running program holds is refused.
TEST_F(PastaDados, ANewFolderOnTheWayIsLockedOrRefused) {
    ASSERT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
    for (const char* pasta : {"livre", "ocupada"}) {
        fs::create_directory(pasta);
    }
    const int outro = open("ocupada", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(outro, LOCK_EX | LOCK_NB), 0);
    fs::create_symlink("../livre/regas.csv", "data/regas.csv");
    fs::create_symlink("../ocupada/tarefas.csv", "data/tarefas.csv");
    EXPECT_EQ(verificar_caminho(FICHEIRO_REGAS), 1);
    EXPECT_EQ(verificar_caminho(FICHEIRO_TAREFAS), 0);
    close(outro);
    const int livre = open("livre", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_NE(flock(livre, LOCK_EX | LOCK_NB), 0) << "the new folder is held";
    fechar_pasta_dados();
    EXPECT_EQ(flock(livre, LOCK_EX | LOCK_NB), 0);
    close(livre);
}

} // namespace
