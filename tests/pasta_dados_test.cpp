// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/pasta_dados.hpp"

#include "apoio.hpp"
#include "ficheiros/substituicao_ficheiros.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// What the load is handed of one data file, its descriptor closed: the start-up's findings, or,
// after them, a judgement made then.
Abertura carregar(FicheiroDados ficheiro) {
    FicheiroAberto aberto{};
    const Abertura abertura = abrir_dados(ficheiro, &aberto);
    if (abertura == Abertura::aberto) {
        fechar_aberto(&aberto);
    }
    return abertura;
}

// A way that cannot be walked to its end is neither accepted nor refused at start-up: the path is
// marked for its load to fail, and the other paths are checked, locked and opened as usual. When
// it is the data folder's, the first data path is marked and nothing more is done.
TEST_F(PastaDados, AWayThatCannotBeLookedAtIsLeftForItsLoadToFail) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        int carregados; // the paths whose load is tried: the first that fails ends the load
        Abertura aberturas[TOTAL_FICHEIROS];
    };
    const Caso casos[] = {
        {"links that loop at the waterings",
         [] {
             apoio::escrever_ficheiro("data/tarefas.csv", "");
             fs::create_symlink("regas.csv", "data/regas.csv");
         },
         3,
         {Abertura::ausente, Abertura::ilegivel, Abertura::aberto}},
        {"a data folder that links to itself",
         [] {
             fs::remove_all("data");
             fs::create_symlink("data", "data");
         },
         1,
         {Abertura::ilegivel}},
        {"every way whole",
         [] { apoio::escrever_ficheiro("data/plantas.csv", ""); },
         3,
         {Abertura::aberto, Abertura::ausente, Abertura::ausente}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("data");
        fs::create_directory("data");
        caso.preparar();
        EXPECT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
        for (int i = 0; i < caso.carregados; ++i) {
            EXPECT_EQ(carregar(static_cast<FicheiroDados>(i)), caso.aberturas[i]) << i;
        }
        fechar_pasta_dados();
        fs::remove_all("data");
        fs::create_directory("data");
        EXPECT_EQ(carregar(FICHEIRO_PLANTAS), Abertura::ausente) << "the mark is given up";
        fechar_pasta_dados();
    }
}

// The file the start-up found is the one its load reads: a file put at its name since is not
// what the load is handed, and the start-up opened nothing of a file that is no regular file.
TEST_F(PastaDados, TheLoadReadsTheFileTheStartUpFound) {
    apoio::escrever_ficheiro("data/plantas.csv", "visto\n");
    ASSERT_EQ(mkfifo("data/regas.csv", 0600), 0);
    ASSERT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
    apoio::escrever_ficheiro("data/outro.csv", "posto depois\n");
    fs::rename("data/outro.csv", "data/plantas.csv");
    FicheiroAberto aberto{};
    ASSERT_EQ(abrir_dados(FICHEIRO_PLANTAS, &aberto), Abertura::aberto);
    char bytes[16] = "";
    EXPECT_EQ(read(aberto.descritor, bytes, sizeof bytes), 6);
    EXPECT_STREQ(bytes, "visto\n");
    fechar_aberto(&aberto);
    EXPECT_EQ(carregar(FICHEIRO_REGAS), Abertura::ilegivel);
    fechar_pasta_dados();
}

// The way to each file a save writes is judged once, and what it hands down (the folder held and
// the name in it) is where the save's calls go.
struct CasoGuarda {
    const char* nome;
    std::function<void()> mudar;            // after the start-up
    std::vector<FicheiroDados> verificados; // in this order
    std::vector<int> resultados;
    const char* ficheiro; // of the first judged, in data, when it is accepted
};

TEST_F(PastaDados, ASaveWritesOnlyThroughAWayTheStartUpWouldHaveTaken) {
    const CasoGuarda casos[] = {
        {"a plain file",
         [] { apoio::escrever_ficheiro("data/regas.csv", ""); },
         {FICHEIRO_REGAS},
         {1},
         "regas.csv"},
        {"nothing there yet", [] {}, {FICHEIRO_REGAS}, {1}, "regas.csv"},
        {"a link to a file in data",
         [] {
             apoio::escrever_ficheiro("data/outro.csv", "");
             fs::create_symlink("outro.csv", "data/regas.csv");
         },
         {FICHEIRO_REGAS},
         {1},
         "outro.csv"},
        {"a folder",
         [] { fs::create_directory("data/regas.csv"); },
         {FICHEIRO_REGAS},
         {0},
         nullptr},
        {"a FIFO",
         [] { ASSERT_EQ(mkfifo("data/regas.csv", 0600), 0); },
         {FICHEIRO_REGAS},
         {0},
         nullptr},
        {"a link to another data file",
         [] {
             apoio::escrever_ficheiro("data/plantas.csv", "");
             fs::create_symlink("plantas.csv", "data/regas.csv");
         },
         {FICHEIRO_REGAS},
         {0},
         nullptr},
        // Each way is judged when its file is written: the second of two paths to one file is
        // refused.
        {"two links to one file not created yet",
         [] {
             fs::create_symlink("nenhum.csv", "data/tarefas.csv");
             fs::create_symlink("nenhum.csv", "data/regas.csv");
         },
         {FICHEIRO_REGAS, FICHEIRO_TAREFAS},
         {1, 0},
         "nenhum.csv"},
        {"links that loop",
         [] { fs::create_symlink("regas.csv", "data/regas.csv"); },
         {FICHEIRO_REGAS},
         {0},
         nullptr},
    };
    // Judged by a look at the name in the data folder held, or by the path walked again.
    for (const bool revisto : {true, false}) {
        for (const CasoGuarda& caso : casos) {
            SCOPED_TRACE(std::string(caso.nome) + (revisto ? "" : ", the path walked again"));
            fs::remove_all("data");
            fs::create_directory("data");
            ASSERT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
            caso.mudar();
            if (revisto) {
                rever_pasta_dados();
            }
            for (size_t i = 0; i < caso.verificados.size(); ++i) {
                Via via{};
                EXPECT_EQ(apoio::capturar(
                              [&] { return verificar_para_gravar(caso.verificados[i], &via); }),
                          (apoio::Capturada{"", caso.resultados[i]}))
                    << i;
                if (i == 0 && caso.resultados[0] == 1) {
                    EXPECT_EQ(via.pasta, pasta_de_dados());
                    EXPECT_STREQ(via.nome, caso.ficheiro);
                }
            }
            concluir_revisao(false);
            fechar_pasta_dados();
        }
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
    rever_pasta_dados();
    Via via{};
    EXPECT_TRUE(verificar_para_gravar(FICHEIRO_REGAS, &via));
    EXPECT_EQ(via.pasta, pasta_de(FICHEIRO_REGAS));
    EXPECT_STREQ(texto_da_pasta(FICHEIRO_REGAS), "data/../livre");
    EXPECT_FALSE(verificar_para_gravar(FICHEIRO_TAREFAS, &via));
    close(outro);
    const int livre = open("livre", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_NE(flock(livre, LOCK_EX | LOCK_NB), 0) << "the new folder is held";
    fechar_pasta_dados();
    EXPECT_EQ(flock(livre, LOCK_EX | LOCK_NB), 0);
    close(livre);
}

// Between a save's judgement and its calls the data folder is moved aside and a link to another
// folder put in its place: every call of that save lands in the folder judged, and nothing in the
// other. The next save judges the way again: into a folder that another running program holds it
// is refused; into one of the user's that can be locked it goes there, and that folder is held.
TEST_F(PastaDados, ASaveEndsInTheFolderItJudgedAndTheNextJudgesTheWayAgain) {
    apoio::escrever_ficheiro("data/regas.csv", "antigo\n");
    fs::create_directory("outra");
    ASSERT_EQ(apoio::capturar(abrir_pasta_dados), apoio::sucesso(""));
    rever_pasta_dados();
    Via via{};
    ASSERT_TRUE(verificar_para_gravar(FICHEIRO_REGAS, &via));
    fs::rename("data", "de_lado");
    fs::create_symlink("outra", "data");
    Substituicao substituicao;
    ASSERT_TRUE(iniciar_substituicao(&substituicao, via.pasta, via.nome, nullptr));
    ASSERT_TRUE(escrever_substituicao(&substituicao, "novo\n", 5));
    ASSERT_TRUE(sincronizar_substituicao(&substituicao));
    ASSERT_TRUE(concluir_substituicao(&substituicao));
    abandonar_substituicao(&substituicao);
    concluir_revisao(true);
    EXPECT_EQ(apoio::conteudo_da_pasta("de_lado"),
              (std::map<std::string, std::string>{{"regas.csv", "novo\n"}}));
    EXPECT_TRUE(apoio::conteudo_da_pasta("outra").empty());

    // Closed before any assertion can end the test; a lock taken implies it opened.
    const int outro = open("outra", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int tomado = flock(outro, LOCK_EX | LOCK_NB);
    const Revisao revisao = rever_pasta_dados();
    const bool verificado = verificar_para_gravar(FICHEIRO_REGAS, &via);
    concluir_revisao(false);
    close(outro);
    ASSERT_EQ(tomado, 0);
    EXPECT_EQ(revisao, Revisao::outra);
    EXPECT_FALSE(verificado);

    rever_pasta_dados();
    ASSERT_TRUE(verificar_para_gravar(FICHEIRO_REGAS, &via));
    EXPECT_EQ(via.pasta, pasta_de_dados());
    EXPECT_FALSE(via.existe);
    struct stat estado {};
    struct stat aberta {};
    ASSERT_EQ(stat("outra", &estado), 0);
    ASSERT_EQ(fstat(via.pasta, &aberta), 0);
    EXPECT_EQ(aberta.st_ino, estado.st_ino);
    const int terceiro = open("outra", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_NE(flock(terceiro, LOCK_EX | LOCK_NB), 0) << "the folder now reached is held";
    close(terceiro);
    concluir_revisao(false);
    fechar_pasta_dados();
}

} // namespace
