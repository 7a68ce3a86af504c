// The program where the way to its files fails it or changes under it: a look at a path that
// fails otherwise than by finding nothing, at start-up, at a load and at a save (made to fail
// under strace), a data file that a link leads elsewhere while the program waits at the menu (to a
// device node, to another data file, into another user's folder, into a folder that another
// running program holds), and the data folder itself moved aside and replaced by a link. A test
// says at its start what it needs of the machine (strace, root's rights, a device node) and is
// skipped where that cannot be had.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"
#include "sessao.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::CARREGADAS_PLANTAS;
using apoio::CARREGADAS_REGAS;
using apoio::EM_MEMORIA;
using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::GUARDADO;
using apoio::MENU;
using apoio::NAO_GUARDADO;
using apoio::NOVA_PLANTA;
using apoio::NOVA_TAREFA;
using apoio::Requisito;
using apoio::SAIDA;

// A watering of plant 1, watered today already: only the waterings file changes.
const char* const NOVA_REGA = "3\n1\n250\n";
const char* const REGA_REGISTADA = "Rega registada com sucesso!\n";
const char* const LINHA_NOVA_REGA = "3,1,100,250\n";

std::string sem_abrir(const char* ficheiro) {
    return "Erro ao abrir " + std::string(ficheiro) + " para escrita\n";
}

std::string ilegivel(const char* ficheiro) {
    return "Erro: não foi possível ler " + std::string(ficheiro) + "\n";
}

using Guarda = apoio::ProgramaNoExemplo;

// A look that fails says nothing of whether a file lies there: taken for "no file", the save would
// write the file as new, losing its bits and attributes (and skipping the copy of another
// program's change). The looks at plantas.csv by its name in the data folder are the start-up's,
// then the save's.
TEST_F(Guarda, ASaveWhoseLookAtItsFileFailsFailsAndKeepsTheFile) {
    EXIGIR(Requisito::nativo, Requisito::rastrear);
    struct Caso {
        const char* nome;
        const char* quando;
        std::string fim;
        int estado;
        bool com_salsa; // the later save wrote the new plant
    };
    const std::string falha = sem_abrir(FICHEIRO_PLANTAS);
    const Caso casos[] = {
        {"every look from the save's on", "2+", falha + EM_MEMORIA + MENU + falha + NAO_GUARDADO, 1,
         false},
        {"the save's look alone", "2", falha + EM_MEMORIA + MENU + SAIDA, 0, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        ASSERT_EQ(chmod(FICHEIRO_PLANTAS, 0600), 0);
        const std::string antes = apoio::ler_ficheiro(FICHEIRO_PLANTAS);
        const apoio::Execucao execucao =
            executar_com_falha(std::string(NOVA_PLANTA) + "8\n",
                               {"-P", "plantas.csv", "-e",
                                std::string("inject=newfstatat:error=EIO:when=") + caso.quando});
        EXPECT_TRUE(apoio::termina_com(execucao.saida, "Intervalo de rega (dias): " + caso.fim))
            << execucao.saida;
        EXPECT_EQ(execucao.estado, caso.estado);
        struct stat estado {};
        ASSERT_EQ(stat(FICHEIRO_PLANTAS, &estado), 0);
        EXPECT_EQ(estado.st_mode & 07777, 0600u);
        const std::string depois = apoio::ler_ficheiro(FICHEIRO_PLANTAS);
        EXPECT_EQ(depois, caso.com_salsa ? antes + "3,Salsa,Petroselinum crispum,01/03/2026,5,100\n"
                                         : antes);
        EXPECT_FALSE(apoio::existe("data/plantas.csv.tmp"));
        EXPECT_FALSE(apoio::existe("data/plantas.csv.bak"));
    }
}

// Every call of the start-up's walk that fails otherwise than by finding nothing ends the program
// where that file's load would begin: the files before it load and print their lines, nothing is
// written, status 1. A call that a signal interrupts is made again. The walk names each file by
// its name in the folder it holds, and a link's target by the link open as itself.
TEST_F(Guarda, AStartUpLookThatFailsEndsTheProgramWhereThatFilesLoadWouldBegin) {
    EXIGIR(Requisito::nativo, Requisito::rastrear);
    struct Caso {
        const char* nome;
        bool ligadas;        // the plants file a link into data/reais
        const char* caminho; // -P, or nothing
        std::string injecao;
        std::string saida;
        int estado;
    };
    const std::string antes_das_regas = CARREGADAS_PLANTAS;
    const Caso casos[] = {
        {"the data folder, opened", false, "data", "openat:error=EIO:when=1",
         ilegivel(FICHEIRO_PLANTAS), 1},
        {"the data folder, looked at for its owner", false, "data",
         "newfstatat:error=EACCES:when=1", ilegivel(FICHEIRO_PLANTAS), 1},
        {"a data file, looked at for its owner", false, "regas.csv", "newfstatat:error=EIO:when=1",
         antes_das_regas + ilegivel(FICHEIRO_REGAS), 1},
        {"a data file, read for its link", true, nullptr, "readlinkat:error=EIO:when=1",
         ilegivel(FICHEIRO_PLANTAS), 1},
        {"a folder on a data file's way, opened", true, "reais", "openat:error=EIO:when=1",
         ilegivel(FICHEIRO_PLANTAS), 1},
        {"a data file, opened to be loaded", false, "regas.csv", "openat:error=EIO:when=1",
         antes_das_regas + ilegivel(FICHEIRO_REGAS), 1},
        {"a data file's open, interrupted", false, "plantas.csv", "openat:error=EINTR:when=1",
         apoio::carregamento() + MENU + SAIDA, 0},
        {"the data folder's open for its lock, interrupted", false, "data",
         "openat:error=EINTR:when=1", apoio::carregamento() + MENU + SAIDA, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.ligadas) {
            apoio::ligar_plantas_a_reais();
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        std::vector<std::string> opcoes = {"-e", "inject=" + caso.injecao};
        if (caso.caminho != nullptr) {
            opcoes.insert(opcoes.begin(), {"-P", caso.caminho});
        }
        const apoio::Execucao execucao = executar_com_falha("8\n", opcoes);
        EXPECT_EQ(execucao.saida, caso.saida);
        EXPECT_EQ(execucao.estado, caso.estado);
        EXPECT_EQ(apoio::injectadas("rastro"),
                  std::vector<std::string>{caso.injecao.substr(0, caso.injecao.find(':'))});
        if (caso.estado != 0) {
            EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
        }
    }
}

// A file where the data folder should be is no folder: nothing lies at the data paths, as when
// there is no data folder, and every save fails to open its first file.
TEST_F(Guarda, AFileInTheDataFoldersPlaceIsNoFolder) {
    fs::remove_all("data");
    apoio::escrever_ficheiro("data", "não é uma pasta\n");
    const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n");
    std::string carregamento;
    for (const char* ficheiro : apoio::FICHEIROS_DADOS) {
        carregamento += "Ficheiro " + std::string(ficheiro) + " não encontrado. A criar novo...\n";
    }
    const std::string falha = sem_abrir(FICHEIRO_PLANTAS);
    EXPECT_EQ(execucao.saida, carregamento + MENU +
                                  "Descrição da tarefa: Data prevista (timestamp): "
                                  "Tarefa criada com sucesso!\n" +
                                  falha + EM_MEMORIA + MENU + falha + NAO_GUARDADO);
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::ler_ficheiro("data"), "não é uma pasta\n");
}

// The waterings are renamed into place first and the plants last, so a save cut between two
// renames never shows a plant's newer last watering without the watering itself; a rename that
// fails names its file and leaves no temporary file. Every rename onto the tasks fails here: the
// waterings' goes first, the plants' never comes.
TEST_F(Guarda, AFailedRenameNamesItsFileAndStopsTheRenamesAfterIt) {
    EXIGIR(Requisito::rastrear);
    const std::string falha = "Erro ao escrever data/tarefas.csv\n";
    const apoio::Execucao execucao = executar_com_falha(
        std::string(NOVA_TAREFA) + NOVA_REGA + NOVA_PLANTA + "8\n",
        {"-P", "tarefas.csv.tmp", "-e", "inject=rename,renameat,renameat2:error=EXDEV"});
    EXPECT_TRUE(apoio::termina_com(execucao.saida, "Intervalo de rega (dias): " + falha +
                                                       EM_MEMORIA + MENU + falha + NAO_GUARDADO))
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 1);
    const std::map<std::string, std::string> esperado = {
        {"plantas.csv", apoio::exemplo("plantas.csv")},
        {"regas.csv", apoio::exemplo("regas.csv") + LINHA_NOVA_REGA},
        {"tarefas.csv", apoio::exemplo("tarefas.csv")},
    };
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
}

// A way that the start-up would have refused, made while the program waits: what it needs of the
// machine, what lies there before the program starts (*ocupada: a descriptor the test holds, to
// close at the end), and where the link made during the session leads.
struct CasoDesvio {
    const char* nome;
    std::vector<Requisito> requisitos;
    bool (*preparar)(int* ocupada);
    const char* alvo;
};

class Desvio : public apoio::ProgramaNoExemplo, public testing::WithParamInterface<CasoDesvio> {};

// While the program waits at the menu, data/regas.csv becomes a link that leads where the
// start-up would have refused to run. The next save writes nothing through it, neither a
// temporary file nor a copy, and says so; the program goes on, and once the link is gone the
// save after it creates the file.
TEST_P(Desvio, ASaveNeverWritesThroughAWayTheStartUpWouldHaveRefused) {
    EXIGIR(GetParam().requisitos);
    const CasoDesvio& caso = GetParam();
    int ocupada = -1;
    ASSERT_TRUE(caso.preparar(&ocupada)) << strerror(errno);
    std::map<std::string, std::string> durante;
    const apoio::Execucao execucao =
        conversar(pasta(), {{"Opcao: ",
                             [&] {
                                 fs::remove(FICHEIRO_REGAS);
                                 fs::create_symlink(caso.alvo, FICHEIRO_REGAS);
                                 durante = apoio::conteudo_da_pasta(".");
                             },
                             NOVA_REGA},
                            {std::string(EM_MEMORIA) + MENU,
                             [&] {
                                 EXPECT_EQ(apoio::conteudo_da_pasta("."), durante)
                                     << "the failed save wrote";
                                 fs::remove(FICHEIRO_REGAS);
                             },
                             "8\n"}});
    if (ocupada >= 0) {
        close(ocupada);
    }
    EXPECT_TRUE(apoio::termina_com(execucao.saida, REGA_REGISTADA + sem_abrir(FICHEIRO_REGAS) +
                                                       EM_MEMORIA + MENU + SAIDA))
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 0);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_REGAS), apoio::exemplo("regas.csv") + LINHA_NOVA_REGA);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_PLANTAS), apoio::exemplo("plantas.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Desvios, Desvio,
    testing::Values(CasoDesvio{"ADeviceNode",
                               {Requisito::aparelhos},
                               [](int*) {
                                   fs::create_directory("aparelhos");
                                   return mknod("aparelhos/nulo", S_IFCHR | 0666, makedev(1, 3)) ==
                                          0;
                               },
                               "../aparelhos/nulo"},
                    CasoDesvio{"AnotherDataFile", {}, [](int*) { return true; }, "plantas.csv"},
                    CasoDesvio{"AnotherUsersFolder",
                               {Requisito::dar_a_outro},
                               [](int*) {
                                   fs::create_directory("alheia");
                                   apoio::escrever_ficheiro("alheia/regas.csv", "1,1,90,100\n");
                                   return chown("alheia", apoio::OUTRO_UTILIZADOR,
                                                apoio::OUTRO_GRUPO) == 0;
                               },
                               "../alheia/regas.csv"},
                    CasoDesvio{"AFolderThatAnotherRunningProgramHolds",
                               {},
                               [](int* ocupada) {
                                   fs::create_directory("ocupada");
                                   apoio::escrever_ficheiro("ocupada/regas.csv", "1,1,90,100\n");
                                   *ocupada = open("ocupada", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                                   return *ocupada >= 0 && flock(*ocupada, LOCK_EX | LOCK_NB) == 0;
                               },
                               "../ocupada/regas.csv"}),
    [](const testing::TestParamInfo<CasoDesvio>& caso) { return std::string(caso.param.nome); });

// A folder that a data file now links into and that no one holds is locked like the others, and
// kept while the program runs.
TEST_F(Guarda, ANewFolderOnTheWayIsLockedAndKept) {
    fs::create_directory("nova");
    bool bloqueada = false;
    const apoio::Execucao execucao =
        conversar(pasta(), {{"Opcao: ",
                             [] {
                                 fs::rename(FICHEIRO_REGAS, "nova/regas.csv");
                                 fs::create_symlink("../nova/regas.csv", FICHEIRO_REGAS);
                             },
                             NOVA_REGA},
                            {std::string(GUARDADO) + MENU,
                             [&bloqueada] {
                                 const int nova = open("nova", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                                 bloqueada = nova >= 0 && flock(nova, LOCK_EX | LOCK_NB) != 0;
                                 close(nova);
                             },
                             "8\n"}});
    EXPECT_TRUE(bloqueada);
    EXPECT_TRUE(apoio::termina_com(execucao.saida, std::string(GUARDADO) + MENU + SAIDA))
        << execucao.saida;
    EXPECT_EQ(apoio::ler_ficheiro("nova/regas.csv"), apoio::exemplo("regas.csv") + LINHA_NOVA_REGA);
}

// While the program waits at the menu, data/ is moved aside and a link to another folder put in
// its place. The next save writes nothing in the folder moved aside, and judges the way again:
// into a folder that another running program holds it fails, writes nothing anywhere, and the
// program goes on (a save once the way is back writes in data/ again); into a folder of the
// user's it goes there, every data file written, and that folder is locked while the program
// runs.
TEST_F(Guarda, ADataFolderMovedAsideWhileTheProgramWaitsIsJudgedAgainByTheNextSave) {
    for (const bool ocupada : {true, false}) {
        SCOPED_TRACE(ocupada ? "a folder another program holds" : "a folder of the user's");
        fs::remove_all("outra");
        fs::remove_all("de_lado");
        recomecar();
        fs::create_directory("outra");
        int outro = -1;
        if (ocupada) {
            outro = open("outra", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_EQ(flock(outro, LOCK_EX | LOCK_NB), 0);
        }
        const auto exemplo = apoio::conteudo_da_pasta("data");
        bool bloqueada = false;
        std::map<std::string, std::string> de_lado;
        std::map<std::string, std::string> na_outra;
        const apoio::Execucao execucao = conversar(
            pasta(), {{"Opcao: ",
                       [] {
                           fs::rename("data", "de_lado");
                           fs::create_symlink("outra", "data");
                       },
                       NOVA_REGA},
                      {ocupada ? std::string(EM_MEMORIA) + MENU : std::string(GUARDADO) + MENU,
                       [&] {
                           de_lado = apoio::conteudo_da_pasta("de_lado");
                           na_outra = apoio::conteudo_da_pasta("outra");
                           if (ocupada) {
                               fs::remove("data");
                               fs::rename("de_lado", "data");
                           } else {
                               const int nova = open("outra", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                               bloqueada = nova >= 0 && flock(nova, LOCK_EX | LOCK_NB) != 0;
                               close(nova);
                           }
                       },
                       "8\n"}});
        if (outro >= 0) {
            close(outro);
        }
        EXPECT_EQ(de_lado, exemplo) << "the folder moved aside was written";
        if (ocupada) {
            EXPECT_TRUE(apoio::termina_com(execucao.saida, REGA_REGISTADA +
                                                               sem_abrir(FICHEIRO_PLANTAS) +
                                                               EM_MEMORIA + MENU + SAIDA))
                << execucao.saida;
            EXPECT_TRUE(na_outra.empty());
            EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_REGAS),
                      apoio::exemplo("regas.csv") + LINHA_NOVA_REGA);
        } else {
            EXPECT_TRUE(apoio::termina_com(execucao.saida,
                                           REGA_REGISTADA + std::string(GUARDADO) + MENU + SAIDA))
                << execucao.saida;
            EXPECT_TRUE(bloqueada);
            const std::map<std::string, std::string> esperado = {
                {"plantas.csv", apoio::exemplo("plantas.csv")},
                {"regas.csv", apoio::exemplo("regas.csv") + LINHA_NOVA_REGA},
                {"tarefas.csv", apoio::exemplo("tarefas.csv")},
            };
            EXPECT_EQ(na_outra, esperado);
            EXPECT_EQ(apoio::conteudo_da_pasta("outra"), esperado);
            EXPECT_EQ(apoio::conteudo_da_pasta("de_lado"), exemplo);
        }
        EXPECT_EQ(execucao.estado, 0);
    }
}

} // namespace
