// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "consola/fluxos_padrao.hpp"

#include "apoio.hpp"
#include "maquina.hpp"
#include "sessao.hpp"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Standard input, for one test, is the read end of a pipe that another thread writes in pieces,
// each once the test has taken all before it and waits for more, then closes. The test's own
// standard input comes back afterwards.
class EntradaEmPedacos : public testing::Test {
  protected:
    void SetUp() override {
        EXIGIR(apoio::Requisito::nativo, apoio::Requisito::chamada_visivel);
    }

    // Runs twice in the test that calls it itself: after the join and the reset of original_ to
    // -1, a second call finds no thread and no descriptor to put back, and only opens the input
    // again.
    void TearDown() override {
        if (escritor_.joinable()) {
            // The join comes before escritos_ is read, so the writer has stored its final verdict
            // by then.
            escritor_.join();
            EXPECT_TRUE(escritos_) << "a piece was never written: the reader did not wait for it";
        }
        if (original_ >= 0) {
            dup2(original_, STDIN_FILENO);
            close(original_);
            original_ = -1;
        }
        abrir_entrada_padrao();
    }

    void usar_pedacos(const std::vector<std::string>& pedacos, bool sem_bloqueio) {
        int tubo[2];
        ASSERT_EQ(pipe(tubo), 0);
        if (sem_bloqueio) {
            ASSERT_EQ(fcntl(tubo[0], F_SETFL, fcntl(tubo[0], F_GETFL) | O_NONBLOCK), 0);
        }
        // Keeps the real standard input open under another number, since the dup2 below closes
        // descriptor 0.
        original_ = dup(STDIN_FILENO);
        ASSERT_GE(dup2(tubo[0], STDIN_FILENO), 0);
        close(tubo[0]);
        abrir_entrada_padrao();
        // Cleared before the thread starts; afterwards it could overwrite the writer's result.
        escritos_ = false;
        escritor_ = std::thread([this, pedacos, escrita = tubo[1], leitor = getpid()] {
            bool todos = true;
            for (const std::string& pedaco : pedacos) {
                // After one failed wait or short write, the && skips all later pieces, but the
                // loop still ends and the pipe is still closed.
                todos = todos && esperar_leitura_da_entrada(leitor, 0, escrita) &&
                        write(escrita, pedaco.data(), pedaco.size()) ==
                            static_cast<ssize_t>(pedaco.size());
            }
            // Closing the only write end is what gives the reader its end of input; until then
            // resto() could not return.
            close(escrita);
            escritos_ = todos;
        });
    }

    std::thread escritor_;
    std::atomic<bool> escritos_ = false;
    // -1 while standard input has not been replaced.
    int original_ = -1;
};

// The text is cut by the count returned, not at a terminator, so a byte counted but never stored
// would show as an X.
std::string linha(int largura) {
    std::vector<char> destino(static_cast<size_t>(largura) + 1, 'X');
    const int lidos = ler_linha_da_entrada(destino.data(), largura);
    return std::string(destino.data(), static_cast<size_t>(lidos));
}

std::string resto() {
    std::string bytes;
    for (int c = tomar_da_entrada(); c != EOF; c = tomar_da_entrada()) {
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

TEST_F(EntradaEmPedacos, ALineIsWholeOnlyAtItsNewlineThoughTheInputPauses) {
    for (const bool sem_bloqueio : {false, true}) {
        SCOPED_TRACE(sem_bloqueio ? "non-blocking" : "blocking");
        // The second piece does not end the line, and the third ends it and begins the next: "seg"
        // has to be kept for the second call, which joins it to "uinte\n".
        usar_pedacos({"Ro", "sa ", "sp\nseg", "uinte\n"}, sem_bloqueio);
        EXPECT_EQ(linha(50), "Rosa sp\n");
        EXPECT_EQ(linha(50), "seguinte\n");
        EXPECT_EQ(linha(50), "");
        EXPECT_EQ(como_parou_entrada(), FimEntrada::fim);
        // Joins this round's writer before the next round assigns escritor_, because assigning
        // over a joinable std::thread terminates the program.
        TearDown();
    }
}

TEST_F(EntradaEmPedacos, ALineLongerThanTheWidthLeavesItsRestUnread) {
    usar_pedacos({"12345", "67890123\nx"}, true);
    // Five digits come from the first piece and five from the second; "123\n" stays for the next
    // call.
    EXPECT_EQ(linha(10), "1234567890");
    EXPECT_EQ(linha(10), "123\n");
    EXPECT_EQ(resto(), "x");
}

TEST_F(EntradaEmPedacos, DiscardingALineWaitsForItsNewline) {
    usar_pedacos({"abc", "def", "\nseguinte\n"}, true);
    descartar_linha_da_entrada();
    EXPECT_EQ(resto(), "seguinte\n");
    EXPECT_EQ(como_parou_entrada(), FimEntrada::fim);
}

TEST_F(EntradaEmPedacos, AByteGivenBackIsTakenAgainAfterARefill) {
    usar_pedacos({"7", " 8"}, true);
    EXPECT_EQ(tomar_da_entrada(), '7');
    EXPECT_EQ(tomar_da_entrada(), ' ');
    // The space came from the second piece, so it must come out again before the 8 still waiting.
    devolver_a_entrada(' ');
    EXPECT_EQ(resto(), " 8");
    // Giving back EOF must add no byte: the next take still meets the end.
    devolver_a_entrada(EOF);
    EXPECT_EQ(tomar_da_entrada(), EOF);
}

// Once the input has ended it stays ended, even when more could be read: a terminal's Ctrl-D
// ends the session.
TEST(EntradaPadrao, AnEndOnceMetStaysUntilTheInputIsOpenedAfresh) {
    apoio::usar_entrada("");
    abrir_entrada_padrao();
    EXPECT_EQ(tomar_da_entrada(), EOF);
    EXPECT_EQ(como_parou_entrada(), FimEntrada::fim);
    apoio::usar_entrada("depois\n");
    EXPECT_EQ(tomar_da_entrada(), EOF);
    abrir_entrada_padrao();
    EXPECT_EQ(como_parou_entrada(), FimEntrada::nenhum);
    EXPECT_EQ(resto(), "depois\n");
}

TEST(EntradaPadrao, AFailedReadStopsTheInputAsAnError) {
    apoio::PastaTemporaria pasta;
    std::filesystem::create_directory("pasta");
    const int original = dup(STDIN_FILENO);
    // A directory can be opened read-only, but read() on it fails with EISDIR.
    const int pasta_aberta = open("pasta", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dup2(pasta_aberta, STDIN_FILENO), 0);
    close(pasta_aberta);
    abrir_entrada_padrao();
    char destino[10];
    // The count is 0 just as at a plain end; only como_parou_entrada() tells the two apart.
    EXPECT_EQ(ler_linha_da_entrada(destino, sizeof destino), 0);
    EXPECT_EQ(como_parou_entrada(), FimEntrada::erro);
    dup2(original, STDIN_FILENO);
    close(original);
    abrir_entrada_padrao();
}

} // namespace
