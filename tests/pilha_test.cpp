// The program within a small stack: the whole dialogue, the loads that warn and copy, and every
// save run under a 48 KiB stack limit (ulimit -s 48) exactly as they run without one.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

constexpr rlim_t PILHA = rlim_t{48} * 1024;

void limitar_pilha() {
    const rlimit limite{PILHA, PILHA};
    setrlimit(RLIMIT_STACK, &limite);
}

// Adds a plant, waters it, creates a task and completes it (every case starts from two tasks),
// lists everything, leaves.
const char* const SESSAO = "2\n3\nSalsa\nPetroselinum crispum\n01/03/2026\n2\n"
                           "3\n3\n150\n"
                           "6\nPodar a salsa\n130\n"
                           "7\n3\n"
                           "1\n4\n5\n8\n";

struct Resultado {
    apoio::Execucao execucao;
    std::map<std::string, std::string> dados;
};

// The session run in a fresh folder whose data/ preparar lays out.
Resultado executar(void (*preparar)(), bool com_limite) {
    apoio::PastaTemporaria pasta;
    fs::create_directory("data");
    preparar();
    Resultado resultado{
        apoio::executar_programa(pasta.caminho(), SESSAO,
                                 com_limite ? limitar_pilha : std::function<void()>{}),
        apoio::conteudo_da_pasta("data")};
    return resultado;
}

TEST(PilhaPequena, EveryCommandAndEverySaveRunWithin48KiBOfStackAsWithout) {
    // A user-mode emulator's own frames are not the program's. (A sanitizer's are not either: the
    // sanitizer builds leave this test out.)
    EXIGIR(apoio::Requisito::nativo);
    struct Caso {
        const char* nome;
        void (*preparar)();
    };
    const Caso casos[] = {
        Caso{"no plants or waterings yet",
             [] { apoio::escrever_ficheiro("data/tarefas.csv", apoio::exemplo("tarefas.csv")); }},
        Caso{"the example", [] { apoio::escrever_exemplo("data"); }},
        Caso{"a file that loads short, and is copied",
             [] {
                 apoio::escrever_exemplo("data");
                 apoio::escrever_ficheiro("data/tarefas.csv",
                                          apoio::exemplo("tarefas.csv") + "nao e uma tarefa\n");
             }},
    };
    for (const Caso& caso : casos) {
        const Resultado livre = executar(caso.preparar, false);
        const Resultado limitado = executar(caso.preparar, true);
        EXPECT_EQ(limitado.execucao.estado, 0) << caso.nome;
        EXPECT_EQ(limitado.execucao.estado, livre.execucao.estado) << caso.nome;
        EXPECT_EQ(limitado.execucao.saida, livre.execucao.saida) << caso.nome;
        EXPECT_EQ(limitado.execucao.erros, "") << caso.nome;
        EXPECT_EQ(limitado.dados, livre.dados) << caso.nome;
        EXPECT_NE(limitado.dados.at("plantas.csv")
                      .find("3,Salsa,Petroselinum crispum,01/03/2026,2,100\n"),
                  std::string::npos)
            << caso.nome;
        EXPECT_NE(limitado.dados.at("tarefas.csv").find("3,Podar a salsa,130,1\n"),
                  std::string::npos)
            << caso.nome;
    }
}

} // namespace
