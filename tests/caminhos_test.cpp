// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/caminhos.hpp"

#include "apoio.hpp"
#include "maquina.hpp"

#include <fcntl.h>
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

// A walk from the working folder, ended: its end, what it returned, and the path it wrote.
struct Andado {
    FimCaminhada resultado;
    Caminhada fim;
    std::string passo;
};

Andado andar(const char* caminho, Alvo alvo = Alvo::ficheiro) {
    Andado andado{};
    char passo[CAPACIDADE_CAMINHO] = "intocado";
    const Partida atual{AT_FDCWD, nullptr, ""};
    andado.resultado = caminhar(atual, caminho, alvo, &andado.fim, passo);
    andado.passo = passo;
    return andado;
}

// Whether the open folder is the one at caminho.
bool e_a_pasta(int descritor, const char* caminho) {
    struct stat aberta {};
    struct stat esperada {};
    return fstat(descritor, &aberta) == 0 && stat(caminho, &esperada) == 0 &&
           aberta.st_dev == esperada.st_dev && aberta.st_ino == esperada.st_ino;
}

struct CasoLigacao {
    const char* nome;
    void (*preparar)();
    const char* caminho;
    const char* pasta;    // the folder at the end, as walked; nullptr: the walk cannot end
    const char* ficheiro; // the name there; nullptr: no folder lies there
    bool existe;
    bool por_ligacoes;
};

class Caminhar : public testing::TestWithParam<CasoLigacao> {
  protected:
    apoio::PastaTemporaria pasta_;
};

// A relative target is taken from its link's folder, never from the working folder; the folder at
// the end is held open, and its path is written as reached.
TEST_P(Caminhar, FollowsEveryLinkToTheFolderThatHoldsTheFile) {
    const CasoLigacao& caso = GetParam();
    fs::create_directories("data/reais");
    caso.preparar();
    Andado andado = andar(caso.caminho);
    if (caso.pasta == nullptr) {
        EXPECT_EQ(andado.resultado, FimCaminhada::falhou);
        EXPECT_EQ(andado.fim.pasta, -1);
        return;
    }
    ASSERT_EQ(andado.resultado, FimCaminhada::chegou) << andado.passo;
    EXPECT_EQ(andado.fim.existe, caso.existe);
    EXPECT_EQ(andado.fim.por_ligacoes, caso.por_ligacoes);
    if (caso.ficheiro == nullptr) {
        EXPECT_EQ(andado.fim.pasta, -1);
        return;
    }
    EXPECT_EQ(andado.passo, caso.pasta);
    EXPECT_STREQ(andado.fim.nome, caso.ficheiro);
    EXPECT_TRUE(e_a_pasta(andado.fim.pasta, caso.pasta));
    largar_caminhada(&andado.fim);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Caminhar,
    testing::Values(
        CasoLigacao{"PlainFile", [] { apoio::escrever_ficheiro("data/plantas.csv", ""); },
                    "data/plantas.csv", "data", "plantas.csv", true, false},
        CasoLigacao{"NothingThereYet", [] {}, "data/plantas.csv", "data", "plantas.csv", false,
                    false},
        CasoLigacao{"RelativeLink",
                    [] { fs::create_symlink("reais/plantas.csv", "data/plantas.csv"); },
                    "data/plantas.csv", "data/reais", "plantas.csv", false, true},
        CasoLigacao{"LinkThroughALink",
                    [] {
                        fs::create_symlink("reais/ponte.csv", "data/plantas.csv");
                        fs::create_symlink("../fim.csv", "data/reais/ponte.csv");
                    },
                    "data/plantas.csv", "data/reais/..", "fim.csv", false, true},
        CasoLigacao{"ALinkInAFoldersPlace",
                    [] {
                        fs::create_symlink("reais", "data/atalho");
                        fs::create_symlink("atalho/plantas.csv", "data/plantas.csv");
                    },
                    "data/plantas.csv", "data/reais", "plantas.csv", false, true},
        CasoLigacao{"AbsoluteLink",
                    [] { fs::create_symlink("/tmp/hortivante-alvo.csv", "data/plantas.csv"); },
                    "data/plantas.csv", "/tmp", "hortivante-alvo.csv", false, true},
        CasoLigacao{"BareName", [] { fs::create_symlink("data/regas.csv", "ligacao"); }, "ligacao",
                    "data", "regas.csv", false, true},
        CasoLigacao{"LinksThatLoop",
                    [] {
                        fs::create_symlink("b.csv", "data/a.csv");
                        fs::create_symlink("a.csv", "data/b.csv");
                    },
                    "data/a.csv", nullptr, nullptr, false, false},
        // Nothing lies beneath a file in a folder's place: no folder, no file.
        CasoLigacao{"AFileInThePlaceOfAFolder", [] { apoio::escrever_ficheiro("ficheiro", ""); },
                    "ficheiro/plantas.csv", ".", nullptr, false, false},
        CasoLigacao{"AMissingFolderOnTheWay", [] {}, "em_falta/plantas.csv", ".", nullptr, false,
                    false},
        CasoLigacao{"ANameTooLongToLookAt", [] {}, DADOS_LONGO, nullptr, nullptr, false, false}),
    [](const testing::TestParamInfo<CasoLigacao>& caso) { return caso.param.nome; });

// What a walk found is what the caller then works in: the folder at the end stays the one the walk
// judged though the way to it is moved aside and replaced by a link to another folder.
TEST(Caminhada, TheFolderAtTheEndStaysTheOneWalkedThoughTheWayChanges) {
    apoio::PastaTemporaria pasta;
    fs::create_directories("data/reais");
    fs::create_directory("outra");
    fs::create_symlink("reais/plantas.csv", "data/plantas.csv");
    Andado andado = andar("data/plantas.csv");
    ASSERT_EQ(andado.resultado, FimCaminhada::chegou);
    fs::rename("data", "de_lado");
    fs::create_symlink("outra", "data");
    EXPECT_TRUE(e_a_pasta(andado.fim.pasta, "de_lado/reais"));
    const int criado =
        openat(andado.fim.pasta, andado.fim.nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(criado, 0);
    close(criado);
    largar_caminhada(&andado.fim);
    EXPECT_TRUE(apoio::existe("de_lado/reais/plantas.csv"));
    EXPECT_TRUE(apoio::conteudo_da_pasta("outra").empty());
}

// A walk that begins in a folder held open walks from it, names the steps from the path it was
// reached by, and never closes it.
TEST(Caminhada, AWalkFromAFolderHeldLeavesItOpen) {
    apoio::PastaTemporaria pasta;
    fs::create_directories("data/reais");
    apoio::escrever_ficheiro("data/reais/regas.csv", "");
    fs::create_symlink("reais/regas.csv", "data/regas.csv");
    const int dados = open("data", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat estado {};
    EXPECT_EQ(fstat(dados, &estado), 0);
    const Partida partida{dados, &estado, "data"};
    for (const char* nome : {"plantas.csv", "regas.csv"}) {
        Caminhada fim{};
        char passo[CAPACIDADE_CAMINHO] = "";
        EXPECT_EQ(caminhar(partida, nome, Alvo::ficheiro, &fim, passo), FimCaminhada::chegou)
            << nome;
        EXPECT_EQ(fim.pasta == dados, std::string(nome) == "plantas.csv") << nome;
        EXPECT_EQ(fim.pasta_aberta, fim.pasta != dados) << nome;
        EXPECT_STREQ(passo, std::string(nome) == "plantas.csv" ? "data" : "data/reais") << nome;
        largar_caminhada(&fim);
    }
    EXPECT_NE(fcntl(dados, F_GETFD), -1);
    close(dados);
}

// The identity says whether a path still names the file last seen, unchanged; the same file,
// whatever its bytes, is the same device and inode.
TEST(Identidade, TellsAFileUnchangedEditedOrReplacedApart) {
    apoio::PastaTemporaria pasta;
    const auto identidade = [](const char* caminho) {
        struct stat estado {};
        EXPECT_EQ(stat(caminho, &estado), 0) << caminho;
        return identidade_de(estado);
    };
    apoio::escrever_ficheiro("a", "um");
    const Identidade antes = identidade("a");
    EXPECT_TRUE(identidades_iguais(antes, identidade("a")));

    ASSERT_EQ(link("a", "outro_nome"), 0);
    EXPECT_TRUE(mesmo_ficheiro(antes, identidade("outro_nome")));

    apoio::escrever_ficheiro("a", "dois e mais");
    EXPECT_FALSE(identidades_iguais(antes, identidade("a")));
    EXPECT_TRUE(mesmo_ficheiro(antes, identidade("a")));

    apoio::escrever_ficheiro("b", "um");
    fs::rename("b", "a");
    EXPECT_FALSE(mesmo_ficheiro(antes, identidade("a")));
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
          Caso{"data/a", "data/d", 0}, Caso{"data/sub/x", "data/x", 0},
          Caso{"em_falta/x", "em_falta/x", 0}}) {
        Andado um = andar(caso.um);
        Andado outro = andar(caso.outro);
        ASSERT_EQ(um.resultado, FimCaminhada::chegou) << caso.um;
        ASSERT_EQ(outro.resultado, FimCaminhada::chegou) << caso.outro;
        EXPECT_EQ(mesmo_destino(um.fim, outro.fim), caso.mesmo) << caso.um << " " << caso.outro;
        largar_caminhada(&um.fim);
        largar_caminhada(&outro.fim);
    }
}

struct CasoAlheio {
    const char* nome;
    void (*preparar)();
    const char* caminho;
    bool com_pasta;     // walked to a file, whose folder and itself are judged, not to a folder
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
    Andado andado = andar(caso.caminho, caso.com_pasta ? Alvo::ficheiro : Alvo::pasta);
    if (caso.alheio == nullptr) {
        EXPECT_EQ(andado.resultado, FimCaminhada::chegou) << andado.passo;
    } else {
        EXPECT_EQ(andado.resultado, FimCaminhada::alheio);
        EXPECT_EQ(andado.passo, caso.alheio);
        EXPECT_EQ(andado.fim.pasta, -1) << "nothing is held";
    }
    largar_caminhada(&andado.fim);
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
    const Andado longo = andar("data/plantas.csv");
    EXPECT_EQ(longo.resultado, FimCaminhada::falhou);
    EXPECT_EQ(longo.passo, "data/plantas.csv");
    Andado dados = andar("data", Alvo::pasta);
    EXPECT_EQ(dados.resultado, FimCaminhada::chegou);
    largar_caminhada(&dados.fim);
}

// A walk that cannot be finished says nothing of whose the rest of the way is: the path cannot be
// checked, whoever runs the program. Only nothing at a step, or a file in a folder's place, ends
// a walk as checked.
TEST(ProcurarAlheioInacabado, AWalkThatCannotBeFinishedCannotBeChecked) {
    struct Caso {
        const char* nome;
        void (*preparar)();
        const char* caminho;
        FimCaminhada resultado;
    };
    const Caso casos[] = {
        {"links that loop",
         [] {
             fs::create_symlink("b.csv", "data/plantas.csv");
             fs::create_symlink("plantas.csv", "data/b.csv");
         },
         "data/plantas.csv", FimCaminhada::falhou},
        {"a name too long to look at", [] {}, DADOS_LONGO, FimCaminhada::falhou},
        {"a folder too long to look at", [] {}, PASTA_LONGA, FimCaminhada::falhou},
        {"a file in the place of the data folder",
         [] {
             fs::remove_all("data");
             apoio::escrever_ficheiro("data", "");
         },
         "data/plantas.csv", FimCaminhada::chegou},
        {"nothing at the data folder", [] { fs::remove_all("data"); }, "data/plantas.csv",
         FimCaminhada::chegou},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        apoio::PastaTemporaria pasta;
        fs::create_directory("data");
        caso.preparar();
        Andado andado = andar(caso.caminho);
        EXPECT_EQ(andado.resultado, caso.resultado) << andado.passo;
        if (caso.resultado == FimCaminhada::falhou) {
            EXPECT_EQ(andado.passo, caso.caminho);
        }
        largar_caminhada(&andado.fim);
    }
}

// Only nothing there, or a file in a folder's place, ends a walk as absence; a look that fails
// otherwise is a failure, and a file's kind is told.
TEST(Caminhada, AFolderOrFileThatCannotBeLookedAtIsNoAbsence) {
    apoio::PastaTemporaria pasta;
    fs::create_directory("data");
    apoio::escrever_ficheiro("data/plantas.csv", "");
    Andado ficheiro = andar("data/plantas.csv");
    ASSERT_EQ(ficheiro.resultado, FimCaminhada::chegou);
    EXPECT_TRUE(ficheiro.fim.existe);
    EXPECT_TRUE(S_ISREG(ficheiro.fim.estado.st_mode));
    largar_caminhada(&ficheiro.fim);
    Andado dados = andar("data", Alvo::pasta);
    ASSERT_EQ(dados.resultado, FimCaminhada::chegou);
    EXPECT_TRUE(S_ISDIR(dados.fim.estado.st_mode));
    largar_caminhada(&dados.fim);
    for (const char* ausente : {"em_falta/x", "data/plantas.csv/x"}) {
        const Andado nada = andar(ausente);
        EXPECT_EQ(nada.resultado, FimCaminhada::chegou) << ausente;
        EXPECT_EQ(nada.fim.pasta, -1) << ausente;
        EXPECT_FALSE(nada.fim.existe) << ausente;
    }
    EXPECT_EQ(andar(DADOS_LONGO).resultado, FimCaminhada::falhou);
    EXPECT_EQ(andar(SOB_NOME_LONGO).resultado, FimCaminhada::falhou);
    EXPECT_EQ(andar(DADOS_LONGO, Alvo::pasta).resultado, FimCaminhada::falhou);
}

} // namespace
