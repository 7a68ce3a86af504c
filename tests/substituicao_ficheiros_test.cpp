// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "substituicao_ficheiros.hpp"

#include "apoio.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Substituicoes : public testing::Test {
  protected:
    // Replaces caminho with these bytes, as a save does, the file there being its own model.
    static int substituir(const char* caminho, const std::string& bytes) {
        struct stat estado {};
        const bool existe = stat(caminho, &estado) == 0;
        Substituicao substituicao;
        const Modelo modelo{caminho, estado};
        const bool feito =
            iniciar_substituicao(&substituicao, caminho, existe ? &modelo : nullptr) != 0 &&
            escrever_substituicao(&substituicao, bytes.data(), bytes.size()) != 0 &&
            fechar_substituicao(&substituicao) != 0 && concluir_substituicao(&substituicao) != 0;
        abandonar_substituicao(&substituicao);
        return feito ? 1 : 0;
    }

    static mode_t modo_de(const char* caminho) {
        struct stat estado {};
        return stat(caminho, &estado) == 0 ? estado.st_mode & 07777 : 0;
    }

    apoio::PastaTemporaria pasta_;
};

TEST_F(Substituicoes, AFreeNameIsTheFirstOfTheSeriesWhereNothingLies) {
    struct Caso {
        const char* nome;
        std::vector<std::string> ocupados; // as apoio::ocupar_nome takes them
        const char* livre;
    };
    for (const Caso& caso : {
             Caso{"nothing there", {}, "f.bak"},
             Caso{"the first taken", {"f.bak"}, "f.bak.1"},
             Caso{"a gap is filled", {"f.bak", "f.bak.2"}, "f.bak.1"},
             Caso{"a folder and a dangling link take their names",
                  {"f.bak/", "f.bak.1@"},
                  "f.bak.2"},
         }) {
        fs::remove_all("serie");
        fs::create_directory("serie");
        for (const std::string& ocupado : caso.ocupados) {
            apoio::ocupar_nome("serie", ocupado);
        }
        char nome[CAPACIDADE_CAMINHO];
        EXPECT_EQ(escolher_nome_livre("serie/f", ".bak", nome), 1) << caso.nome;
        EXPECT_EQ(std::string(nome), std::string("serie/") + caso.livre) << caso.nome;
    }
}

TEST_F(Substituicoes, WhenEveryNameOfTheSeriesIsTakenTheFirstIsNamed) {
    apoio::escrever_ficheiro("f.bak", "");
    for (int numero = 1; numero < TOTAL_NOMES_NUMERADOS; ++numero) {
        apoio::escrever_ficheiro("f.bak." + std::to_string(numero), "");
    }
    char nome[CAPACIDADE_CAMINHO];
    EXPECT_EQ(escolher_nome_livre("f", ".bak", nome), 0);
    EXPECT_STREQ(nome, "f.bak");
}

TEST_F(Substituicoes, AReplacementPutsTheNewBytesInPlaceThroughItsLinks) {
    fs::create_directory("reais");
    apoio::escrever_ficheiro("reais/f", "antigo");
    fs::create_symlink("reais/f", "ligacao");
    ASSERT_EQ(substituir("ligacao", "novo"), 1);
    EXPECT_EQ(apoio::ler_ficheiro("reais/f"), "novo");
    EXPECT_TRUE(fs::is_symlink("ligacao"));
    EXPECT_EQ(apoio::conteudo_da_pasta("."),
              (std::map<std::string, std::string>{
                  {"ligacao", "<ligação> reais/f"}, {"reais", "<pasta>"}, {"reais/f", "novo"}}));
}

TEST_F(Substituicoes, TheIdentityNotedIsTheOneTheFinalFileShows) {
    apoio::escrever_ficheiro("f", "antigo");
    Substituicao substituicao;
    ASSERT_EQ(iniciar_substituicao(&substituicao, "f", nullptr), 1);
    ASSERT_EQ(escrever_substituicao(&substituicao, "novo", 4), 1);
    ASSERT_EQ(fechar_substituicao(&substituicao), 1);
    EXPECT_FALSE(substituicao.renomeada);
    ASSERT_EQ(concluir_substituicao(&substituicao), 1);
    EXPECT_TRUE(substituicao.renomeada);
    EXPECT_FALSE(substituicao.duradoura);
    struct stat estado {};
    Identidade final{};
    ASSERT_EQ(obter_identidade("f", &estado, &final), 1);
    EXPECT_EQ(identidades_iguais(substituicao.identidade, final), 1);
}

TEST_F(Substituicoes, AnAbandonedReplacementLeavesNothingBehind) {
    apoio::escrever_ficheiro("f", "antigo");
    const auto antes = apoio::conteudo_da_pasta(".");
    Substituicao substituicao;
    ASSERT_EQ(iniciar_substituicao(&substituicao, "f", nullptr), 1);
    ASSERT_EQ(escrever_substituicao(&substituicao, "novo", 4), 1);
    abandonar_substituicao(&substituicao);
    abandonar_substituicao(&substituicao);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), antes);

    Substituicao nunca_iniciada;
    preparar_substituicao(&nunca_iniciada);
    abandonar_substituicao(&nunca_iniciada);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), antes);
}

// A file at a temporary name can only be what a run cut short left there, since the folder is
// locked: it is removed and its name reused. What cannot be removed is passed over.
TEST_F(Substituicoes, ATemporaryNameIsFreedOrPassedOver) {
    apoio::escrever_ficheiro("f.tmp", "restos");
    ASSERT_EQ(substituir("f", "um"), 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), (std::map<std::string, std::string>{{"f", "um"}}));

    fs::create_directories("f.tmp/ocupada");
    apoio::escrever_ficheiro("f.tmp.1", "restos");
    ASSERT_EQ(substituir("f", "dois"), 1);
    EXPECT_EQ(apoio::ler_ficheiro("f"), "dois");
    EXPECT_FALSE(apoio::existe("f.tmp.1"));
    EXPECT_TRUE(fs::is_directory("f.tmp/ocupada"));
}

TEST_F(Substituicoes, NoTemporaryFileBesideAFolderThatIsMissing) {
    EXPECT_EQ(substituir("em_falta/f", "bytes"), 0);
    fs::create_symlink("em_falta/f", "ligacao");
    EXPECT_EQ(substituir("ligacao", "bytes"), 0);
    EXPECT_EQ(apoio::conteudo_da_pasta("."),
              (std::map<std::string, std::string>{{"ligacao", "<ligação> em_falta/f"}}));
}

TEST_F(Substituicoes, AReplacedFileKeepsItsModelsBitsAndANewOneHasThoseOfAPlainCreate) {
    for (const mode_t modo : {mode_t{0600}, mode_t{0640}, mode_t{0444}, mode_t{0664}}) {
        apoio::escrever_ficheiro("f", "antigo");
        ASSERT_EQ(chmod("f", modo), 0);
        ASSERT_EQ(substituir("f", "novo"), 1);
        EXPECT_EQ(modo_de("f"), modo);
    }
    for (const mode_t mascara : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        std::remove("novo");
        const mode_t anterior = umask(mascara);
        const int feito = substituir("novo", "bytes");
        umask(anterior);
        ASSERT_EQ(feito, 1);
        EXPECT_EQ(modo_de("novo"), 0666 & ~mascara) << mascara;
    }
}

// A rename that fails stops the group: a non-empty folder at b/z blocks the second.
TEST_F(Substituicoes, AGroupStopsAtTheRenameThatFailsAndSaysWhich) {
    fs::create_directories("a");
    fs::create_directories("b/z/ocupada");
    const char* const caminhos[] = {"a/x", "b/z", "a/w"};
    Substituicao substituicoes[3];
    Substituicao* ordem[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(iniciar_substituicao(&substituicoes[i], caminhos[i], nullptr), 1);
        ASSERT_EQ(escrever_substituicao(&substituicoes[i], "novo", 4), 1);
        ASSERT_EQ(fechar_substituicao(&substituicoes[i]), 1);
        ordem[i] = &substituicoes[i];
    }
    FalhaGrupo falha{};
    EXPECT_EQ(concluir_grupo(ordem, 3, &falha), 0);
    EXPECT_EQ(falha.posicao, 1);
    // The folder of the first was synced before the rename into another folder was tried.
    EXPECT_TRUE(substituicoes[0].renomeada);
    EXPECT_TRUE(substituicoes[0].duradoura);
    EXPECT_FALSE(substituicoes[1].renomeada);
    EXPECT_FALSE(substituicoes[2].renomeada);
    for (Substituicao& substituicao : substituicoes) {
        abandonar_substituicao(&substituicao);
    }
    EXPECT_EQ(apoio::conteudo_da_pasta("."),
              (std::map<std::string, std::string>{{"a", "<pasta>"},
                                                  {"a/x", "novo"},
                                                  {"b", "<pasta>"},
                                                  {"b/z", "<pasta>"},
                                                  {"b/z/ocupada", "<pasta>"}}));
}

TEST_F(Substituicoes, ACopyIsWholeAndTakesItsModelsBits) {
    std::string grande;
    for (int i = 0; grande.size() < 100000; ++i) {
        grande += "linha " + std::to_string(i) + "\n";
    }
    apoio::escrever_ficheiro("original", grande);
    ASSERT_EQ(chmod("original", 0640), 0);
    const int origem = open("original", O_RDONLY);
    struct stat estado {};
    ASSERT_EQ(fstat(origem, &estado), 0);
    const Modelo modelo{"original", estado};
    EXPECT_EQ(copiar_ficheiro(origem, &modelo, "copia"), 1);
    EXPECT_EQ(apoio::ler_ficheiro("copia"), grande);
    EXPECT_EQ(modo_de("copia"), 0640u);
    EXPECT_EQ(copiar_ficheiro(origem, &modelo, "em_falta/copia"), 0);
    close(origem);
    EXPECT_EQ(apoio::conteudo_da_pasta(".").size(), 2u);
}

TEST_F(Substituicoes, SyncingWhatExistsNamesWhatCouldNotBeSynced) {
    fs::create_directory("a");
    apoio::escrever_ficheiro("a/x", "");
    const char* const ficheiros[] = {"a/x", "a/em_falta"};
    const char* const pastas[] = {"a", "."};
    char falha[CAPACIDADE_CAMINHO] = "";
    EXPECT_EQ(sincronizar_existentes(ficheiros, 1, pastas, 2, falha), 1);
    EXPECT_EQ(sincronizar_existentes(ficheiros, 2, pastas, 2, falha), 0);
    EXPECT_STREQ(falha, "a/em_falta");
    const char* const em_falta[] = {"nenhuma"};
    EXPECT_EQ(sincronizar_existentes(ficheiros, 1, em_falta, 1, falha), 0);
    EXPECT_STREQ(falha, "nenhuma");
}

// Runs a command in the working folder and waits for it. -1 when it could not be started.
int correr(const std::vector<std::string>& comando) {
    std::vector<std::string> copias = comando;
    std::vector<char*> argumentos(copias.size() + 1, nullptr);
    std::transform(copias.begin(), copias.end(), argumentos.begin(),
                   [](std::string& argumento) { return argumento.data(); });
    pid_t filho = -1;
    if (posix_spawnp(&filho, argumentos[0], nullptr, nullptr, argumentos.data(), environ) != 0) {
        return -1;
    }
    int estado = 0;
    while (waitpid(filho, &estado, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

// The renames and the syncs of folders and files, in the order strace saw them, each as "rename
// PATH" or "sync PATH", PATH taken from the working folder (".": the folder itself). The syncs of
// temporary files, which come before any rename, are left out.
std::vector<std::string> passos_do_rastro(const std::string& rastro, const std::string& pasta) {
    std::vector<std::string> passos;
    size_t inicio = 0;
    while (inicio < rastro.size()) {
        const size_t fim = std::min(rastro.find('\n', inicio), rastro.size());
        const std::string linha = rastro.substr(inicio, fim - inicio);
        inicio = fim + 1;
        if (linha.find(" = 0") == std::string::npos) {
            continue;
        }
        if (linha.rfind("rename", 0) == 0) {
            const size_t fecho = linha.rfind('"');
            const size_t abertura = linha.rfind('"', fecho - 1);
            passos.push_back("rename " + linha.substr(abertura + 1, fecho - abertura - 1));
        } else if (linha.rfind("fsync(", 0) == 0) {
            const size_t abertura = linha.find('<');
            std::string caminho = linha.substr(abertura + 1, linha.find('>') - abertura - 1);
            caminho = caminho == pasta ? "." : caminho.substr(pasta.size() + 1);
            if (caminho.size() < 4 || caminho.substr(caminho.size() - 4) != ".tmp") {
                passos.push_back("sync " + caminho);
            }
        }
    }
    return passos;
}

// A folder's sync comes before a rename into another folder and after the last rename, so that
// no rename becomes durable before an earlier one; what exists is synced file by file, then each
// folder once.
TEST_F(Substituicoes, AGroupRenamesInOrderAndSyncsEachFolderBeforeTheNextOne) {
    const int estado =
        // LeakSanitizer cannot run under ptrace; the sanitizer build's other checks can.
        correr({"strace", "-qq", "-y", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", "rastro", "-e",
                "trace=rename,renameat,renameat2,fsync", HORTIVANTE_SUBSTITUICOES_RASTREADAS});
    if (estado < 0 || !apoio::existe("rastro")) {
        GTEST_SKIP() << "needs strace, to see the calls in their order";
    }
    EXPECT_EQ(estado, 0);
    const std::vector<std::string> esperados = {"rename a/x", "rename a/y", "sync a", "rename b/z",
                                                "sync b",     "rename a/w", "sync a", "sync a/x",
                                                "sync b/z",   "sync a",     "sync b", "sync ."};
    EXPECT_EQ(passos_do_rastro(apoio::ler_ficheiro("rastro"), fs::canonical(".").string()),
              esperados);
}

} // namespace
