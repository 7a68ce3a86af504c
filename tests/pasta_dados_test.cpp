// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "pasta_dados.hpp"

#include "apoio.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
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

} // namespace
