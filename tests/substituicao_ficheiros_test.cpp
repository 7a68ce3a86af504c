// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "substituicao_ficheiros.hpp"

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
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
             Caso{"the first two taken", {"f.bak", "f.bak.1"}, "f.bak.2"},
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
        // A "no such file" left over from an earlier call must not pass for the answer.
        errno = ENOENT;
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
    EXPECT_EQ(errno, EEXIST);
    EXPECT_STREQ(nome, "f.bak");
}

// Only "no such file", or a file in a folder's place, says that nothing lies at a name; a look
// that fails otherwise stops the search at that name, distinct from a series with no free name.
TEST_F(Substituicoes, ANameThatCannotBeLookedAtStopsTheSearch) {
    fs::create_symlink("laco", "laco");
    apoio::escrever_ficheiro("ficheiro", "");
    const std::string longo(300, 'x');
    struct Caso {
        const char* base;
        int resultado;
        int erro; // when the result is 0
        const char* nome;
    };
    for (const Caso& caso :
         {Caso{"laco/f", 0, ELOOP, "laco/f.bak"}, Caso{"ficheiro/f", 1, 0, "ficheiro/f.bak"},
          Caso{"sem_pasta/f", 1, 0, "sem_pasta/f.bak"},
          Caso{longo.c_str(), 0, ENAMETOOLONG, nullptr}}) {
        char nome[CAPACIDADE_CAMINHO] = "";
        errno = 0;
        EXPECT_EQ(escolher_nome_livre(caso.base, ".bak", nome), caso.resultado) << caso.base;
        if (caso.resultado == 0) {
            EXPECT_EQ(errno, caso.erro) << caso.base;
        }
        if (caso.nome != nullptr) {
            EXPECT_STREQ(nome, caso.nome);
        }
    }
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

// Which bits a new file takes is the rule of atributos_ficheiros, tested there over its table of
// modes and umasks; here, that a replacement passes its model on. A read-only model shows that its
// bytes are still written once the bits are set.
TEST_F(Substituicoes, AReplacedFileKeepsItsModelsBitsAndANewOneHasThoseOfAPlainCreate) {
    apoio::escrever_ficheiro("f", "antigo");
    ASSERT_EQ(chmod("f", 0444), 0);
    ASSERT_EQ(substituir("f", "novo"), 1);
    EXPECT_EQ(modo_de("f"), 0444u);
    EXPECT_EQ(apoio::ler_ficheiro("f"), "novo");
    const mode_t anterior = umask(077);
    const int feito = substituir("novo", "bytes");
    umask(anterior);
    ASSERT_EQ(feito, 1);
    EXPECT_EQ(modo_de("novo"), 0600u);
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

// A look that took an occupied name for free must not cost the file there: a copy is put in
// place only where nothing lies.
TEST_F(Substituicoes, ACopyNeverReplacesAFileAtItsName) {
    apoio::escrever_ficheiro("original", "novo\n");
    apoio::escrever_ficheiro("copia", "copia antiga\n");
    const int origem = open("original", O_RDONLY | O_CLOEXEC);
    struct stat estado {};
    EXPECT_EQ(fstat(origem, &estado), 0);
    const Modelo modelo{"original", estado};
    EXPECT_EQ(copiar_ficheiro(origem, &modelo, "copia"), 0);
    close(origem);
    EXPECT_EQ(
        apoio::conteudo_da_pasta("."),
        (std::map<std::string, std::string>{{"copia", "copia antiga\n"}, {"original", "novo\n"}}));
}

// A read that fails is no end of the file, and no interruption to try again: the copy fails at
// once and leaves nothing. A directory's descriptor fails every read.
TEST_F(Substituicoes, ACopyWhoseReadFailsStopsAndLeavesNothing) {
    apoio::escrever_ficheiro("original", "bytes\n");
    struct stat estado {};
    ASSERT_EQ(stat("original", &estado), 0);
    const int origem = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(origem, 0);
    const Modelo modelo{"original", estado};
    // A copy that tried again for ever would hang: the alarm ends the test instead.
    alarm(30);
    EXPECT_EQ(copiar_ficheiro(origem, &modelo, "copia"), 0);
    alarm(0);
    close(origem);
    EXPECT_EQ(apoio::conteudo_da_pasta("."),
              (std::map<std::string, std::string>{{"original", "bytes\n"}}));
}

// The model's attributes cannot be read (it is gone): neither a replacement nor a copy may go on
// as if it had none, and neither leaves anything behind.
TEST_F(Substituicoes, AModelWhoseAttributesCannotBeReadFailsTheReplacementAndTheCopy) {
    apoio::escrever_ficheiro("f", "antigo");
    apoio::escrever_ficheiro("modelo", "");
    struct stat estado {};
    ASSERT_EQ(stat("modelo", &estado), 0);
    ASSERT_EQ(unlink("modelo"), 0);
    const Modelo modelo{"modelo", estado};
    Substituicao substituicao;
    ASSERT_EQ(iniciar_substituicao(&substituicao, "f", &modelo), 1);
    EXPECT_EQ(escrever_substituicao(&substituicao, "", 0), 0);
    EXPECT_EQ(escrever_substituicao(&substituicao, "novo", 4), 0);
    EXPECT_EQ(fechar_substituicao(&substituicao), 0);
    EXPECT_EQ(concluir_substituicao(&substituicao), 0);
    abandonar_substituicao(&substituicao);
    const int origem = open("f", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(copiar_ficheiro(origem, &modelo, "copia"), 0);
    close(origem);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), (std::map<std::string, std::string>{{"f", "antigo"}}));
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

// The renames and the syncs of folders and files, in the order strace saw them, each as "rename
// PATH" or "sync PATH", PATH taken from the working folder (".": the folder itself). The syncs of
// temporary files, which come before any rename, are left out.
std::vector<std::string> passos_do_rastro(const std::string& rastro, const std::string& pasta) {
    std::vector<std::string> passos;
    for (const apoio::Chamada& chamada : apoio::ler_rastro(rastro)) {
        if (chamada.retorno != "0") {
            continue;
        }
        if (chamada.nome.rfind("rename", 0) == 0) {
            // rename(old, new), renameat(dir, old, dir, new) and renameat2(..., new, flags).
            const size_t novo = chamada.nome == "rename" ? 1 : 3;
            passos.push_back("rename " + apoio::cadeia(chamada.argumentos.at(novo)));
        } else if (chamada.nome == "fsync") {
            const std::string caminho =
                apoio::relativo_a(apoio::descritor(chamada.argumentos[0]).caminho, pasta);
            if (!apoio::termina_com(caminho, ".tmp")) {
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
    EXIGIR(apoio::Requisito::rastrear);
    std::vector<std::string> comando =
        apoio::sob_strace({"-e", "trace=rename,renameat,renameat2,fsync"});
    comando.emplace_back(HORTIVANTE_SUBSTITUICOES_RASTREADAS);
    const apoio::Execucao execucao = apoio::executar_comando(comando);
    EXPECT_EQ(execucao.estado, 0) << execucao.erros;
    ASSERT_TRUE(apoio::existe("rastro")) << execucao.erros;
    const std::vector<std::string> esperados = {"rename a/x", "rename a/y", "sync a", "rename b/z",
                                                "sync b",     "rename a/w", "sync a", "sync a/x",
                                                "sync b/z",   "sync a",     "sync b", "sync ."};
    EXPECT_EQ(passos_do_rastro("rastro", fs::canonical(".").string()), esperados);
}

} // namespace
