// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "caminhos.hpp"

#include "apoio.hpp"
#include "maquina.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::OUTRO_GRUPO;
using apoio::OUTRO_UTILIZADOR;
using apoio::Requisito;

// A name of 300 bytes, longer than any the file systems take (255): looking at it fails with
// ENAMETOOLONG, which says nothing of whether a file lies there.
#define NOME_LONGO                                                                                 \
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"                  \
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"                  \
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"                  \
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
constexpr const char* DADOS_LONGO = "data/" NOME_LONGO;
constexpr const char* PASTA_LONGA = "data/" NOME_LONGO "/plantas.csv";
constexpr const char* SOB_NOME_LONGO = NOME_LONGO "/x";

struct CasoLigacao {
    const char* nome;
    void (*preparar)();
    const char* caminho;
    const char* destino; // nullptr: the links cannot be followed to their end
};

class ResolverLigacoes : public testing::TestWithParam<CasoLigacao> {
  protected:
    apoio::PastaTemporaria pasta_;
};

// A relative target is taken from its link's folder, never from the working folder.
TEST_P(ResolverLigacoes, FollowsEveryLinkToTheFileThatHoldsTheBytes) {
    const CasoLigacao& caso = GetParam();
    fs::create_directories("data/reais");
    caso.preparar();
    char destino[CAPACIDADE_CAMINHO] = "intocado";
    const int resultado = resolver_ligacoes(caso.caminho, destino);
    if (caso.destino == nullptr) {
        EXPECT_EQ(resultado, 0);
    } else {
        EXPECT_EQ(resultado, 1);
        EXPECT_STREQ(destino, caso.destino);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ResolverLigacoes,
    testing::Values(
        CasoLigacao{"PlainFile", [] { apoio::escrever_ficheiro("data/plantas.csv", ""); },
                    "data/plantas.csv", "data/plantas.csv"},
        CasoLigacao{"NothingThereYet", [] {}, "data/plantas.csv", "data/plantas.csv"},
        CasoLigacao{"RelativeLink",
                    [] { fs::create_symlink("reais/plantas.csv", "data/plantas.csv"); },
                    "data/plantas.csv", "data/reais/plantas.csv"},
        CasoLigacao{"LinkThroughALink",
                    [] {
                        fs::create_symlink("reais/ponte.csv", "data/plantas.csv");
                        fs::create_symlink("../fim.csv", "data/reais/ponte.csv");
                    },
                    "data/plantas.csv", "data/reais/../fim.csv"},
        CasoLigacao{"ALinkInAFoldersPlace",
                    [] {
                        fs::create_symlink("reais", "data/atalho");
                        fs::create_symlink("atalho/plantas.csv", "data/plantas.csv");
                    },
                    "data/plantas.csv", "data/atalho/plantas.csv"},
        CasoLigacao{"AbsoluteLink",
                    [] { fs::create_symlink("/tmp/hortivante-alvo.csv", "data/plantas.csv"); },
                    "data/plantas.csv", "/tmp/hortivante-alvo.csv"},
        CasoLigacao{"BareName", [] { fs::create_symlink("data/regas.csv", "ligacao"); }, "ligacao",
                    "data/regas.csv"},
        CasoLigacao{"LinksThatLoop",
                    [] {
                        fs::create_symlink("b.csv", "data/a.csv");
                        fs::create_symlink("a.csv", "data/b.csv");
                    },
                    "data/a.csv", nullptr},
        // Nothing lies there: the path is its own end, as for a file not created yet.
        CasoLigacao{"AFileInThePlaceOfAFolder", [] { apoio::escrever_ficheiro("ficheiro", ""); },
                    "ficheiro/plantas.csv", "ficheiro/plantas.csv"},
        CasoLigacao{"ANameTooLongToLookAt", [] {}, DADOS_LONGO, nullptr}),
    [](const testing::TestParamInfo<CasoLigacao>& caso) { return caso.param.nome; });

TEST(ObterPasta, GivesTheFolderThatHoldsAPath) {
    struct Caso {
        const char* caminho;
        const char* pasta;
    };
    for (const Caso& caso :
         {Caso{"data/plantas.csv", "data"}, Caso{"plantas.csv", "."}, Caso{"/plantas.csv", "/"},
          Caso{"/a/b/c.csv", "/a/b"}, Caso{"data/reais/../x.csv", "data/reais/.."}}) {
        char pasta[CAPACIDADE_CAMINHO];
        obter_pasta(caso.caminho, pasta);
        EXPECT_STREQ(pasta, caso.pasta) << caso.caminho;
    }
}

// The identity says whether a path still names the file last seen, unchanged; the same file,
// whatever its bytes, is the same device and inode.
TEST(Identidade, TellsAFileUnchangedEditedOrReplacedApart) {
    apoio::PastaTemporaria pasta;
    apoio::escrever_ficheiro("a", "um");
    struct stat estado {};
    Identidade antes{};
    ASSERT_EQ(obter_identidade("a", &estado, &antes), 1);
    Identidade agora{};
    ASSERT_EQ(obter_identidade("a", &estado, &agora), 1);
    EXPECT_EQ(identidades_iguais(antes, agora), 1);

    ASSERT_EQ(link("a", "outro_nome"), 0);
    Identidade ligado{};
    ASSERT_EQ(obter_identidade("outro_nome", &estado, &ligado), 1);
    EXPECT_EQ(mesmo_ficheiro(antes, ligado), 1);

    apoio::escrever_ficheiro("a", "dois e mais");
    ASSERT_EQ(obter_identidade("a", &estado, &agora), 1);
    EXPECT_EQ(identidades_iguais(antes, agora), 0);
    EXPECT_EQ(mesmo_ficheiro(antes, agora), 1);

    apoio::escrever_ficheiro("b", "um");
    fs::rename("b", "a");
    ASSERT_EQ(obter_identidade("a", &estado, &agora), 1);
    EXPECT_EQ(mesmo_ficheiro(antes, agora), 0);

    EXPECT_EQ(obter_identidade("nada", &estado, &agora), 0);
}

// Two paths lead to one file when they reach the same inode, or, for a file yet to be created,
// the same name in the same folder, however each got there.
TEST(Destino, TellsWhenTwoPathsLeadToOneFileAlsoOneNotYetCreated) {
    apoio::PastaTemporaria pasta;
    fs::create_directories("data/sub");
    apoio::escrever_ficheiro("data/a", "");
    ASSERT_EQ(link("data/a", "data/b"), 0);
    fs::create_symlink("../a", "data/sub/c");
    fs::create_symlink("comum", "data/d");
    fs::create_symlink("sub/../comum", "data/e");
    fs::create_symlink("sub", "data/atalho");
    struct Caso {
        const char* um;
        const char* outro;
        int mesmo;
    };
    for (const Caso& caso :
         {Caso{"data/a", "data/b", 1}, Caso{"data/a", "data/sub/c", 1}, Caso{"data/d", "data/e", 1},
          Caso{"data/comum", "data/d", 1}, Caso{"data/atalho/x", "data/sub/x", 1},
          Caso{"data/a", "data/d", 0}, Caso{"data/sub/x", "data/x", 0}}) {
        char final_um[CAPACIDADE_CAMINHO];
        char final_outro[CAPACIDADE_CAMINHO];
        ASSERT_EQ(resolver_ligacoes(caso.um, final_um), 1) << caso.um;
        ASSERT_EQ(resolver_ligacoes(caso.outro, final_outro), 1) << caso.outro;
        Destino um{};
        Destino outro{};
        ASSERT_EQ(obter_destino(final_um, &um), 1) << caso.um;
        ASSERT_EQ(obter_destino(final_outro, &outro), 1) << caso.outro;
        EXPECT_EQ(mesmo_destino(um, outro), caso.mesmo) << caso.um << " " << caso.outro;
    }
    Destino nenhum{};
    EXPECT_EQ(obter_destino("em_falta/x", &nenhum), 0);
}

struct CasoAlheio {
    const char* nome;
    void (*preparar)();
    const char* caminho;
    bool com_pasta;
    const char* alheio; // nullptr: nothing belongs to another user
    // What preparar needs: root's rights, to give a file to another user or to root; nothing
    // where it gives nothing away.
    std::vector<Requisito> requisitos = {Requisito::dar_a_outro};
};

class ProcurarAlheio : public testing::TestWithParam<CasoAlheio> {
  protected:
    apoio::PastaTemporaria pasta_;
};

void dar_a_outro(const char* caminho) {
    ASSERT_EQ(lchown(caminho, OUTRO_UTILIZADOR, OUTRO_GRUPO), 0) << caminho;
}

// A name under the root where nothing lies.
constexpr const char* RAIZ_EM_FALTA = "/hortivante-nada-por-aqui.csv";

// Each step is looked at as reached, a link before it is followed; what belongs to root or to
// the user running the program is never refused.
TEST_P(ProcurarAlheio, NamesTheFirstStepThatBelongsToAnotherUser) {
    EXIGIR(GetParam().requisitos);
    const CasoAlheio& caso = GetParam();
    fs::create_directories("data/reais");
    caso.preparar();
    char alheio[CAPACIDADE_CAMINHO] = "";
    const int resultado = procurar_alheio(caso.caminho, caso.com_pasta, alheio);
    if (caso.alheio == nullptr) {
        EXPECT_EQ(resultado, 0) << alheio;
    } else {
        EXPECT_EQ(resultado, 1);
        EXPECT_STREQ(alheio, caso.alheio);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ProcurarAlheio,
    testing::Values(CasoAlheio{"EverythingOurs",
                               [] { apoio::escrever_ficheiro("data/plantas.csv", ""); },
                               "data/plantas.csv",
                               true,
                               nullptr,
                               {}},
                    CasoAlheio{"TheDataFolder", [] { dar_a_outro("data"); }, "data", false, "data"},
                    CasoAlheio{"TheDataFolderThroughALink",
                               [] {
                                   fs::rename("data", "real");
                                   dar_a_outro("real");
                                   fs::create_symlink("real", "data");
                               },
                               "data", false, "real"},
                    CasoAlheio{"ALinkInPlaceOfTheDataFolder",
                               [] {
                                   fs::rename("data", "real");
                                   fs::create_symlink("real", "data");
                                   dar_a_outro("data");
                               },
                               "data", false, "data"},
                    CasoAlheio{"ALinkOnTheWay",
                               [] {
                                   apoio::escrever_ficheiro("data/reais/plantas.csv", "");
                                   fs::create_symlink("reais/plantas.csv", "data/plantas.csv");
                                   dar_a_outro("data/plantas.csv");
                               },
                               "data/plantas.csv", true, "data/plantas.csv"},
                    CasoAlheio{"TheSecondLinkOnTheWay",
                               [] {
                                   apoio::escrever_ficheiro("data/reais/plantas.csv", "");
                                   fs::create_symlink("ponte.csv", "data/plantas.csv");
                                   fs::create_symlink("reais/plantas.csv", "data/ponte.csv");
                                   dar_a_outro("data/ponte.csv");
                               },
                               "data/plantas.csv", true, "data/ponte.csv"},
                    CasoAlheio{"ALinkInAFoldersPlaceOnTheWay",
                               [] {
                                   apoio::escrever_ficheiro("data/reais/plantas.csv", "");
                                   fs::create_symlink("reais", "data/ponte");
                                   fs::create_symlink("ponte/plantas.csv", "data/plantas.csv");
                                   dar_a_outro("data/ponte");
                               },
                               "data/plantas.csv", true, "data/ponte"},
                    CasoAlheio{"TheFolderAtTheEndOfTheLinks",
                               [] {
                                   fs::create_symlink("reais/plantas.csv", "data/plantas.csv");
                                   dar_a_outro("data/reais");
                               },
                               "data/plantas.csv", true, "data/reais"},
                    CasoAlheio{"TheFolderLeftAloneWhenNotAskedFor", [] { dar_a_outro("."); },
                               "data", false, nullptr},
                    CasoAlheio{"TheFileAtTheEnd",
                               [] {
                                   apoio::escrever_ficheiro("data/reais/plantas.csv", "");
                                   fs::create_symlink("reais/plantas.csv", "data/plantas.csv");
                                   dar_a_outro("data/reais/plantas.csv");
                               },
                               "data/plantas.csv", true, "data/reais/plantas.csv"},
                    CasoAlheio{"AFileOfRootsIsUsed",
                               [] {
                                   apoio::escrever_ficheiro("data/plantas.csv", "");
                                   ASSERT_EQ(chown("data/plantas.csv", 0, OUTRO_GRUPO), 0);
                               },
                               "data/plantas.csv", true, nullptr},
                    CasoAlheio{"NothingThereYet", [] {}, "data/plantas.csv", true, nullptr, {}},
                    CasoAlheio{"DotStepsAreNoStepsOfTheirOwn",
                               [] {
                                   apoio::escrever_ficheiro("data/reais/plantas.csv", "");
                                   fs::create_symlink("./reais/./plantas.csv", "data/plantas.csv");
                                   dar_a_outro("data/reais");
                               },
                               "data/plantas.csv", true, "data/reais"},
                    CasoAlheio{"TheWorkingFolderReachedAsTheDataFolder",
                               [] {
                                   fs::remove_all("data");
                                   fs::create_symlink(".", "data");
                                   dar_a_outro(".");
                               },
                               "data", false, "."},
                    CasoAlheio{"TheWorkingFolderThatWouldHoldAMissingFile",
                               [] {
                                   fs::create_symlink("../nada.csv", "data/plantas.csv");
                                   dar_a_outro(".");
                               },
                               "data/plantas.csv", true, "data/.."},
                    CasoAlheio{"AMissingFileUnderTheRootOfRootsIsUsed",
                               [] { fs::create_symlink(RAIZ_EM_FALTA, "data/plantas.csv"); },
                               "data/plantas.csv",
                               true,
                               nullptr,
                               {}},
                    // Folders on the way are not looked at, only the one that would hold the
                    // file: the root, not the folder the link stands in.
                    CasoAlheio{"AMissingFileUnderTheRootReachedFromAnotherUsersFolder",
                               [] {
                                   fs::create_directory("data/sua");
                                   fs::create_symlink(RAIZ_EM_FALTA, "data/sua/ponte.csv");
                                   fs::create_symlink("sua/ponte.csv", "data/plantas.csv");
                                   dar_a_outro("data/sua");
                                   ASSERT_EQ(lchown("data/sua/ponte.csv", 0, 0), 0);
                               },
                               "data/plantas.csv", true, nullptr},
                    CasoAlheio{"AnotherUsersLinkToAMissingFileUnderTheRoot",
                               [] {
                                   fs::create_symlink(RAIZ_EM_FALTA, "data/plantas.csv");
                                   dar_a_outro("data/plantas.csv");
                               },
                               "data/plantas.csv", true, "data/plantas.csv"},
                    CasoAlheio{"AnotherUsersFolderUnderALinkToTheRoot",
                               [] {
                                   fs::create_symlink("/", "data/raiz");
                                   fs::create_symlink(std::string("raiz") + RAIZ_EM_FALTA,
                                                      "data/plantas.csv");
                                   dar_a_outro("data/raiz");
                               },
                               "data/plantas.csv", true, "data/raiz"}),
    [](const testing::TestParamInfo<CasoAlheio>& caso) { return caso.param.nome; });

// A name of 200 bytes, one of the folders that make a long path.
std::string nome_longo(char letra) {
    return std::string(200, letra);
}

// data/plantas.csv leads through links to data/reais/plantas.csv, but walked name by name its
// path is more than 4,096 bytes long: data/longa is a link to a chain of 15 folders of 200-byte
// names, where ponte.csv is a link down a chain of 6 more, which ends in reais. The kernel
// follows it: each link is short. The folder reais is returned, as created, relative to the
// working folder's data.
std::string ligar_por_caminho_longo() {
    std::string primeira;
    for (int i = 0; i < 15; ++i) {
        primeira += (i == 0 ? "" : "/") + nome_longo(static_cast<char>('a' + i));
    }
    std::string segunda;
    for (int i = 0; i < 6; ++i) {
        segunda += nome_longo(static_cast<char>('p' + i)) + "/";
    }
    fs::create_directories("data/" + primeira);
    fs::create_symlink(primeira, "data/longa");
    fs::create_symlink("longa/ponte.csv", "data/plantas.csv");
    const fs::path antes = fs::current_path();
    fs::current_path("data/" + primeira);
    fs::create_directories(segunda + "reais");
    apoio::escrever_ficheiro(segunda + "reais/plantas.csv", "1,Rosa,Rosa sp,10/05/2026,3,100\n");
    fs::create_symlink(segunda + "reais/plantas.csv", "ponte.csv");
    fs::current_path(antes);
    return "data/longa/" + segunda + "reais";
}

// A path that cannot be walked whole cannot be checked: it is refused, whoever owns its steps.
TEST(ProcurarAlheioLongo, APathTooLongToWalkIsRefusedThoughTheKernelFollowsIt) {
    apoio::PastaTemporaria pasta;
    ligar_por_caminho_longo();
    struct stat estado {};
    ASSERT_EQ(stat("data/plantas.csv", &estado), 0) << "the kernel follows it";
    char alheio[CAPACIDADE_CAMINHO] = "";
    EXPECT_EQ(procurar_alheio("data/plantas.csv", true, alheio), -1);
    EXPECT_STREQ(alheio, "data/plantas.csv");
    EXPECT_EQ(procurar_alheio("data", false, alheio), 0);
}

// A walk that cannot be finished says nothing of whose the rest of the way is: the path cannot be
// checked, whoever runs the program. Only nothing at a step, or a file in a folder's place, ends
// a walk as checked.
TEST(ProcurarAlheioInacabado, AWalkThatCannotBeFinishedCannotBeChecked) {
    struct Caso {
        const char* nome;
        void (*preparar)();
        const char* caminho;
        int resultado;
    };
    const Caso casos[] = {
        {"links that loop",
         [] {
             fs::create_symlink("b.csv", "data/plantas.csv");
             fs::create_symlink("plantas.csv", "data/b.csv");
         },
         "data/plantas.csv", -1},
        {"a name too long to look at", [] {}, DADOS_LONGO, -1},
        {"a folder too long to look at", [] {}, PASTA_LONGA, -1},
        {"a file in the place of the data folder",
         [] {
             fs::remove_all("data");
             apoio::escrever_ficheiro("data", "");
         },
         "data/plantas.csv", 0},
        {"nothing at the data folder", [] { fs::remove_all("data"); }, "data/plantas.csv", 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        apoio::PastaTemporaria pasta;
        fs::create_directory("data");
        caso.preparar();
        char alheio[CAPACIDADE_CAMINHO] = "";
        EXPECT_EQ(procurar_alheio(caso.caminho, true, alheio), caso.resultado) << alheio;
        if (caso.resultado < 0) {
            EXPECT_STREQ(alheio, caso.caminho);
        }
    }
}

// Only nothing there, at the file and at its folder, leaves a destination unknown; a look that
// fails otherwise is a failure, and a file's kind is told.
TEST(Destino, AFolderOrFileThatCannotBeLookedAtIsNoAbsence) {
    apoio::PastaTemporaria pasta;
    fs::create_directory("data");
    apoio::escrever_ficheiro("data/plantas.csv", "");
    Destino destino{};
    ASSERT_EQ(obter_destino("data/plantas.csv", &destino), 1);
    EXPECT_TRUE(destino.existe);
    EXPECT_TRUE(S_ISREG(destino.modo));
    ASSERT_EQ(obter_destino("data", &destino), 1);
    EXPECT_TRUE(S_ISDIR(destino.modo));
    EXPECT_EQ(obter_destino("em_falta/x", &destino), 0);
    EXPECT_EQ(obter_destino("data/plantas.csv/x", &destino), 1) << "the file stands for the folder";
    EXPECT_EQ(obter_destino(DADOS_LONGO, &destino), -1);
    EXPECT_EQ(obter_destino(SOB_NOME_LONGO, &destino), -1);
    struct stat estado {};
    Identidade identidade{};
    EXPECT_EQ(obter_identidade(DADOS_LONGO, &estado, &identidade), -1);
    EXPECT_EQ(obter_identidade("data/plantas.csv/x", &estado, &identidade), 0);
}

} // namespace
