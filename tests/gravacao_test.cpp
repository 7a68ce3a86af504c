// What the program's saves leave on the disk, seen from outside: which files a command rewrites,
// and the links, permission bits and folders that a save must keep as the user set them up.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::NOMES_DADOS;

// The example's plants and a third one. Plant 3 has no watering, so its last watering (95) moves
// with its first one today (100); plants 1 and 2 were last watered today already.
std::string plantas() {
    return apoio::exemplo("plantas.csv") + "3,Salsa,Petroselinum crispum,01/03/2026,2,95\n";
}

// What tells a file replaced by a rename, or touched in any way, from one left alone.
struct Marca {
    ino_t inode;
    timespec mudanca;
};

bool operator==(const Marca& a, const Marca& b) {
    return a.inode == b.inode && a.mudanca.tv_sec == b.mudanca.tv_sec &&
           a.mudanca.tv_nsec == b.mudanca.tv_nsec;
}

Marca marcar(const std::string& caminho) {
    struct stat estado {};
    if (stat(caminho.c_str(), &estado) != 0) {
        return Marca{0, {}};
    }
    return Marca{estado.st_ino, estado.st_ctim};
}

class Gravacao : public apoio::ProgramaNoExemplo {
  protected:
    void SetUp() override {
        ProgramaNoExemplo::SetUp();
        apoio::escrever_ficheiro(FICHEIRO_PLANTAS, plantas());
    }
};

struct Comando {
    const char* nome;
    const char* entrada;
    std::vector<std::string> reescritos;
};

void PrintTo(const Comando& comando, std::ostream* saida) {
    *saida << comando.nome;
}

// The bytes before each file's text: none, or the byte-order mark that a spreadsheet's "CSV UTF-8"
// begins with, which loading passes over.
class CadaComando : public Gravacao, public testing::WithParamInterface<Comando> {
  protected:
    // A file whose bytes a command does not change keeps its inode and its change time, and
    // its leading bytes; a session that changes nothing leaves even the folder untouched; a file
    // rewritten begins with its first line.
    void verificar_reescritos(const std::string& inicio) {
        const Comando& comando = GetParam();
        std::vector<std::string> textos;
        for (const char* ficheiro : NOMES_DADOS) {
            const std::string caminho = std::string("data/") + ficheiro;
            textos.push_back(apoio::ler_ficheiro(caminho));
            apoio::escrever_ficheiro(caminho, inicio + textos.back());
        }
        // The files hold what the program itself writes: loading and leaving must keep them so.
        ASSERT_EQ(executar("8\n").estado, 0);
        ASSERT_EQ(apoio::ler_ficheiro(FICHEIRO_PLANTAS), inicio + plantas());
        std::vector<Marca> antes;
        std::transform(
            std::begin(NOMES_DADOS), std::end(NOMES_DADOS), std::back_inserter(antes),
            [](const char* ficheiro) { return marcar(std::string("data/") + ficheiro); });
        const Marca pasta_antes = marcar("data");
        const auto conteudo_antes = apoio::conteudo_da_pasta("data");

        const apoio::Execucao execucao = executar(comando.entrada);
        EXPECT_EQ(execucao.estado, 0) << execucao.saida;
        std::vector<std::string> reescritos;
        for (size_t i = 0; i < std::size(NOMES_DADOS); ++i) {
            const std::string caminho = std::string("data/") + NOMES_DADOS[i];
            const std::string bytes = apoio::ler_ficheiro(caminho);
            if (!(marcar(caminho) == antes[i])) {
                reescritos.emplace_back(NOMES_DADOS[i]);
                // No command here changes a file's first line.
                const std::string primeira = textos[i].substr(0, textos[i].find('\n') + 1);
                EXPECT_EQ(bytes.substr(0, primeira.size()), primeira) << caminho;
            } else {
                EXPECT_EQ(bytes, inicio + textos[i]) << caminho;
            }
        }
        EXPECT_EQ(reescritos, comando.reescritos);
        if (comando.reescritos.empty()) {
            EXPECT_TRUE(marcar("data") == pasta_antes);
            EXPECT_EQ(apoio::conteudo_da_pasta("data"), conteudo_antes);
        }
    }
};

TEST_P(CadaComando, RewritesOnlyTheFilesWhoseBytesChange) {
    verificar_reescritos("");
}

TEST_P(CadaComando, AfterAByteOrderMarkRewritesOnlyTheFilesWhoseTablesChangeAndDropsTheirMark) {
    verificar_reescritos("\xEF\xBB\xBF");
}

INSTANTIATE_TEST_SUITE_P(
    Comandos, CadaComando,
    testing::Values(
        Comando{"NewTask", "6\nMondar a horta\n130\n8\n", {"tarefas.csv"}},
        Comando{"CompletedTask", "7\n2\n8\n", {"tarefas.csv"}},
        Comando{"NewPlant", "2\n4\nTomilho\nThymus vulgaris\n01/02/2026\n4\n8\n", {"plantas.csv"}},
        Comando{"WateringOnTheDayOfTheLastOne", "3\n1 250\n8\n", {"regas.csv"}},
        Comando{"WateringThatMovesTheLastOne", "3\n3 250\n8\n", {"plantas.csv", "regas.csv"}},
        Comando{"WateringOfNoPlant", "3\n9 250\n8\n", {}},
        Comando{"TaskAlreadyDone", "7\n1\n8\n", {}},
        Comando{"RepeatedPlant", "2\n1\nOutra\nOutra sp\n01/01/2026\n1\n8\n", {}},
        Comando{"ListingsOnly", "1\n4\n5\n8\n", {}}, Comando{"LeavingAtOnce", "8\n", {}},
        Comando{"EndOfInput", "", {}}),
    [](const testing::TestParamInfo<Comando>& comando) { return std::string(comando.param.nome); });

// A data file that is a symbolic link stays that link; the file at the end of its links is
// replaced, and nothing is left behind beside it.
TEST_F(Gravacao, ALinkedDataFileStaysALinkAndItsFileIsReplaced) {
    struct Caso {
        const char* nome;
        void (*preparar)(const std::string& fora);
        const char* alvo;     // the file at the end of the links, under the folder outside data/
        const char* esperado; // its bytes after the session
    };
    const std::string com_a_nova = apoio::exemplo("tarefas.csv") + "3,Mondar a horta,130,0\n";
    const Caso casos[] = {
        {"an absolute link into another folder",
         [](const std::string& fora) {
             apoio::escrever_ficheiro(fora + "/tarefas.csv", apoio::exemplo("tarefas.csv"));
             fs::create_symlink(fora + "/tarefas.csv", FICHEIRO_TAREFAS);
         },
         "tarefas.csv", com_a_nova.c_str()},
        {"a relative link, reached through another link",
         [](const std::string& fora) {
             fs::create_directory(fora + "/sincronizada");
             apoio::escrever_ficheiro(fora + "/sincronizada/tarefas.csv",
                                      apoio::exemplo("tarefas.csv"));
             fs::create_symlink("sincronizada/tarefas.csv", fora + "/ponte.csv");
             fs::create_symlink(fora + "/ponte.csv", FICHEIRO_TAREFAS);
         },
         "sincronizada/tarefas.csv", com_a_nova.c_str()},
        {"a link whose file does not exist yet",
         [](const std::string& fora) { fs::create_symlink(fora + "/nova.csv", FICHEIRO_TAREFAS); },
         "nova.csv", "1,Mondar a horta,130,0\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("data");
        SetUp();
        const std::string fora = pasta_.caminho() + "/fora";
        fs::remove_all(fora);
        fs::create_directory(fora);
        fs::remove(FICHEIRO_TAREFAS);
        caso.preparar(fora);
        const auto ligacoes_antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar("6\nMondar a horta\n130\n8\n");
        EXPECT_EQ(execucao.estado, 0) << execucao.saida;
        EXPECT_NE(execucao.saida.find("Tarefa criada com sucesso!\nDados guardados com sucesso!\n"),
                  std::string::npos)
            << execucao.saida;
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), ligacoes_antes);
        EXPECT_EQ(apoio::ler_ficheiro(fora + "/" + caso.alvo), caso.esperado);
        for (const auto& [nome, bytes] : apoio::conteudo_da_pasta(fora)) {
            EXPECT_EQ(nome.find(".tmp"), std::string::npos) << nome;
        }
    }
}

TEST_F(Gravacao, AFileOfMode0600StaysSoThroughSaves) {
    ASSERT_EQ(chmod(FICHEIRO_TAREFAS, 0600), 0);
    ASSERT_EQ(executar("6\nMondar a horta\n130\n7\n3\n8\n").estado, 0);
    struct stat estado {};
    ASSERT_EQ(stat(FICHEIRO_TAREFAS, &estado), 0);
    EXPECT_EQ(estado.st_mode & 07777, 0600u);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_TAREFAS),
              apoio::exemplo("tarefas.csv") + "3,Mondar a horta,130,1\n");
}

} // namespace
