// Runs the program on every recorded case under casos/ and compares what it prints, how it ends
// and what it leaves in data/, byte for byte.
//
// A case is a folder. Its dados/ is copied to data/ before the first run (no dados/: no data
// directory; a file named .vazia only keeps an empty folder in git). A run is the case folder
// itself, when it holds entrada, or else each of its numbered subfolders in turn, in the same
// working directory. A run holds:
//   entrada   the bytes on standard input
//   saida     the bytes expected on standard output (standard error must stay empty)
//   estado    the exit status, when not 0
//   esperado/ data/ as it must be left; when absent, data/ must be left as the run found it
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const MARCA_PASTA_VAZIA = ".vazia";

std::vector<std::string> listar_casos() {
    std::vector<std::string> casos;
    for (const auto& entrada : fs::directory_iterator(HORTIVANTE_CASOS)) {
        if (entrada.is_directory()) {
            casos.push_back(entrada.path().filename().string());
        }
    }
    std::sort(casos.begin(), casos.end());
    return casos;
}

std::vector<fs::path> execucoes_do_caso(const fs::path& caso) {
    if (fs::exists(caso / "entrada")) {
        return {caso};
    }
    std::vector<fs::path> execucoes;
    for (int n = 1; fs::exists(caso / std::to_string(n)); ++n) {
        execucoes.push_back(caso / std::to_string(n));
    }
    return execucoes;
}

std::map<std::string, std::string> sem_marca(std::map<std::string, std::string> conteudo) {
    std::erase_if(conteudo, [](const auto& entrada) {
        return fs::path(entrada.first).filename() == MARCA_PASTA_VAZIA;
    });
    return conteudo;
}

void copiar_dados(const fs::path& origem, const fs::path& destino) {
    fs::create_directory(destino);
    for (const auto& entrada : fs::directory_iterator(origem)) {
        if (entrada.path().filename() != MARCA_PASTA_VAZIA) {
            fs::copy(entrada.path(), destino / entrada.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
    // A folder that git keeps only through its marker stands for an empty one.
    const auto entradas = std::vector<fs::directory_entry>(
        fs::recursive_directory_iterator(destino), fs::recursive_directory_iterator());
    for (const fs::directory_entry& entrada : entradas) {
        if (entrada.path().filename() == MARCA_PASTA_VAZIA) {
            fs::remove(entrada.path());
        }
    }
}

int estado_esperado(const fs::path& execucao) {
    const std::string texto = apoio::ler_ficheiro((execucao / "estado").string());
    return texto.empty() ? 0 : std::stoi(texto);
}

class Casos : public testing::TestWithParam<std::string> {};

TEST_P(Casos, RunsAsRecorded) {
    const fs::path caso = fs::path(HORTIVANTE_CASOS) / GetParam();
    const std::vector<fs::path> execucoes = execucoes_do_caso(caso);
    ASSERT_FALSE(execucoes.empty()) << caso << " holds no run";
    apoio::PastaTemporaria pasta;
    if (fs::exists(caso / "dados")) {
        copiar_dados(caso / "dados", "data");
    }
    for (const fs::path& execucao : execucoes) {
        SCOPED_TRACE(execucao.string());
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao resultado = apoio::executar_programa(
            pasta.caminho(), apoio::ler_ficheiro((execucao / "entrada").string()));
        EXPECT_EQ(resultado.saida, apoio::ler_ficheiro((execucao / "saida").string()));
        EXPECT_EQ(resultado.erros, "");
        EXPECT_EQ(resultado.estado, estado_esperado(execucao));
        const auto esperado =
            fs::exists(execucao / "esperado")
                ? sem_marca(apoio::conteudo_da_pasta((execucao / "esperado").string()))
                : antes;
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
        EXPECT_EQ(fs::exists("data"), fs::exists(caso / "dados"));
    }
}

INSTANTIATE_TEST_SUITE_P(Programa, Casos, testing::ValuesIn(listar_casos()),
                         [](const testing::TestParamInfo<std::string>& caso) {
                             return caso.param;
                         });

} // namespace
