// The syncs behind the program's confirmations, seen under strace: what is on the disk before
// "Dados guardados com sucesso!", and a folder sync that failed done again by the next save. Each
// test needs strace, allowed to trace, says so at its start and is skipped where it is missing.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::Requisito;

using apoio::EM_MEMORIA;
using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::GUARDADO;
using apoio::NOVA_TAREFA;

using Partilha = apoio::ProgramaNoExemplo;
using Programa = apoio::ProgramaNoExemplo;

// Before the first "Dados guardados com sucesso!" of a run, every data file it covers is on the
// disk, written or not, and so are data and the working folder: a run killed after an earlier
// run's rename and before its folder sync leaves that rename in memory only. Later saves sync
// what they write, and nothing when nothing changed.
TEST_F(Partilha, AConfirmationCoversOnlyWhatIsOnTheDiskAndLaterSavesSyncOnlyWhatTheyWrite) {
    EXIGIR(Requisito::rastrear);
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string entrada;
        std::vector<std::string> opcoes; // more strace options
        // The paths synced successfully before each confirmation, and after the last one.
        std::vector<std::vector<std::string>> sincronizados;
        const char* mostrado; // shown on the way, or nullptr
    };
    const std::vector<std::string> tudo = {FICHEIRO_PLANTAS, FICHEIRO_REGAS, FICHEIRO_TAREFAS,
                                           "data", "."};
    const Caso casos[] = {
        {"option 8 right after the load", {}, "8\n", {}, {tudo, {}}, nullptr},
        {"a refused command, then option 8", {}, "7\n9\n8\n", {}, {tudo, {}, {}}, nullptr},
        {"two new tasks, then option 8",
         {},
         std::string(NOVA_TAREFA) + "6\nPodar as sebes\n150\n8\n",
         {},
         {{"data/tarefas.csv.tmp", FICHEIRO_PLANTAS, FICHEIRO_REGAS, "data", ".", "data"},
          {"data/tarefas.csv.tmp", "data"},
          {},
          {}},
         nullptr},
        {"the plants through a link",
         apoio::ligar_plantas_a_reais,
         "8\n",
         {},
         {{"data/reais/plantas.csv", FICHEIRO_REGAS, FICHEIRO_TAREFAS, "data/reais", "data", "."},
          {}},
         nullptr},
        {"the first save's sync failed",
         {},
         "7\n9\n8\n",
         {"-e", "inject=fsync:error=EIO:when=1"},
         {tudo, {}},
         "Erro ao escrever data/plantas.csv\n"},
    };
    const std::string pasta_real = fs::canonical(pasta()).string();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.preparar) {
            caso.preparar();
        }
        std::vector<std::string> opcoes = {
            "-e", "trace=fsync,fdatasync,syncfs,write,rename,renameat,renameat2"};
        opcoes.insert(opcoes.end(), caso.opcoes.begin(), caso.opcoes.end());
        const apoio::Execucao execucao = executar(caso.entrada, {}, apoio::sob_strace(opcoes));
        EXPECT_EQ(execucao.estado, 0) << execucao.saida;
        if (caso.mostrado != nullptr) {
            EXPECT_NE(execucao.saida.find(std::string(caso.mostrado) + EM_MEMORIA),
                      std::string::npos)
                << execucao.saida;
        }
        std::vector<std::vector<std::string>> sincronizados(1);
        for (const apoio::Chamada& chamada : apoio::ler_rastro("rastro")) {
            if ((chamada.nome == "fsync" || chamada.nome == "fdatasync") &&
                chamada.retorno == "0") {
                sincronizados.back().push_back(
                    apoio::relativo_a(apoio::descritor(chamada.argumentos[0]).caminho, pasta_real));
            } else if (chamada.nome == "write" &&
                       apoio::descritor(chamada.argumentos[0]).numero == "1") {
                // Standard output is written out before a wait, so one write may carry the
                // confirmations of several saves: each begins the list of the next one.
                const std::string escrito = apoio::cadeia(chamada.argumentos[1]);
                for (size_t p = escrito.find(GUARDADO); p != std::string::npos;
                     p = escrito.find(GUARDADO, p + 1)) {
                    sincronizados.emplace_back();
                }
            }
        }
        auto esperados = caso.sincronizados;
        for (auto* lista : {&sincronizados, &esperados}) {
            for (std::vector<std::string>& caminhos : *lista) {
                std::sort(caminhos.begin(), caminhos.end());
            }
        }
        EXPECT_EQ(sincronizados, esperados) << apoio::ler_ficheiro("rastro");
        fs::remove("rastro");
    }
}

// A save whose folder sync failed has renamed its files, but a power loss may still undo the
// renames: the next save must write those files again and sync the folder, even when nothing
// changed since, before it says the data were saved. The first sync of data/ is the one the
// first save of a run makes of what it leaves as it is; the second follows the rename.
TEST_F(Programa, AFolderSyncThatFailedIsDoneAgainByTheNextSave) {
    EXIGIR(Requisito::rastrear);
    const std::string dados = pasta() + "/data";
    const apoio::Execucao execucao =
        executar(std::string(NOVA_TAREFA) + "8\n", {},
                 apoio::sob_strace(
                     {"-P", dados, "-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"}));
    EXPECT_NE(execucao.saida.find("Tarefa criada com sucesso!\nErro ao escrever data\n"),
              std::string::npos)
        << execucao.saida;
    EXPECT_NE(execucao.saida.find("Opcao: Dados guardados com sucesso!\nDados guardados. A "
                                  "sair...\n"),
              std::string::npos)
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 0);
    const std::vector<apoio::Chamada> chamadas = apoio::ler_rastro(pasta() + "/rastro");
    EXPECT_EQ(std::count_if(chamadas.begin(), chamadas.end(),
                            [](const apoio::Chamada& chamada) { return chamada.nome == "fsync"; }),
              3)
        << apoio::ler_ficheiro(pasta() + "/rastro");
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_TAREFAS),
              apoio::exemplo("tarefas.csv") + apoio::LINHA_NOVA_TAREFA);
}

} // namespace
