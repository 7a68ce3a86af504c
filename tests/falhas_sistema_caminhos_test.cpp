// The program when the system answers otherwise than usual on the way to its files: a path near
// the length limit, a working folder that may not be read, a low descriptor limit, and the locks
// of folders that data files link into.
//
// A test says at its start what it needs of the machine (strace, setpriv, root's rights), and is
// skipped where that cannot be had.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "falhas_sistema_test.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"
#include "sessao.hpp"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::EM_MEMORIA;
using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::GUARDADO;
using apoio::MENU;
using apoio::NAO_GUARDADO;
using apoio::NOVA_PLANTA;
using apoio::NOVA_TAREFA;
using apoio::SAIDA;
using apoio::termina_com;

// A name of this many bytes, one of the folders that make a long path.
std::string nome_de(size_t bytes, char letra) {
    return std::string(bytes, letra);
}

// A temporary name that does not fit is no name: cut short, it could name a file of the user's,
// which the save would take for a leftover and remove. The names a save makes are taken in the
// folder it holds, so a file deep in folders, its path three bytes short of the limit, is saved
// like any other; one whose own name is 252 bytes long has a temporary name that fits no file
// system (255 bytes), and the user's file at its cut form (….t) is left alone.
TEST_F(FalhasSistema, ATemporaryNameThatDoesNotFitFailsTheSaveAndTouchesNothing) {
    std::string cadeia;
    for (int i = 0; i < 20; ++i) {
        cadeia += (i == 0 ? "" : "/") + nome_de(200, static_cast<char>('a' + i));
    }
    cadeia += "/" + nome_de(4076 - cadeia.size() - 1, 'z');
    ASSERT_EQ(cadeia.size(), 4076u);
    struct Caso {
        const char* nome;
        std::string pasta;    // in data, where the plants file goes
        std::string ficheiro; // its name there
        bool guardado;
    };
    const Caso casos[] = {
        {"a path near the limit", cadeia, "plantas.csv", true},
        {"a name near the limit", "reais", nome_de(252, 'p'), false},
    };
    const std::string falha = "Erro ao abrir data/plantas.csv para escrita\n";
    const std::string guardado =
        "Intervalo de rega (dias): " + std::string(GUARDADO) + MENU + SAIDA;
    const std::string falhado =
        "Intervalo de rega (dias): " + falha + EM_MEMORIA + MENU + falha + NAO_GUARDADO;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        fs::create_directories("data/" + caso.pasta);
        const std::string final = "data/" + caso.pasta + "/" + caso.ficheiro;
        fs::rename(FICHEIRO_PLANTAS, final);
        fs::create_symlink(caso.pasta + "/" + caso.ficheiro, FICHEIRO_PLANTAS);
        const std::string cortado =
            "data/" + caso.pasta + "/" + (caso.ficheiro + ".tmp").substr(0, 255);
        apoio::escrever_ficheiro(caso.guardado ? final + ".t" : cortado, "do utilizador\n");
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
        if (caso.guardado) {
            EXPECT_TRUE(termina_com(execucao.saida, guardado)) << execucao.saida;
            EXPECT_EQ(execucao.estado, 0);
            EXPECT_NE(apoio::ler_ficheiro(final).find("Salsa"), std::string::npos);
            EXPECT_EQ(apoio::ler_ficheiro(final + ".t"), "do utilizador\n");
            EXPECT_EQ(apoio::conteudo_da_pasta("data").size(), antes.size());
            continue;
        }
        EXPECT_TRUE(termina_com(execucao.saida, falhado)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// Walked name by name, data/plantas.csv is more than 4,096 bytes long, though the kernel follows
// it (each link is short): data/longa links to a chain of 15 folders of 200-byte names, where
// ponte.csv links down 6 more to reais/plantas.csv, and reais belongs to another user. A path
// too long to be checked fails as a look does, before anything is read, never used unchecked.
TEST_F(FalhasSistema, APathTooLongToCheckIsRefused) {
    EXIGIR(Requisito::dar_a_outro);
    std::string primeira;
    for (int i = 0; i < 15; ++i) {
        primeira += (i == 0 ? "" : "/") + nome_de(200, static_cast<char>('a' + i));
    }
    std::string segunda;
    for (int i = 0; i < 6; ++i) {
        segunda += nome_de(200, static_cast<char>('p' + i)) + "/";
    }
    fs::create_directories("data/" + primeira);
    fs::create_symlink(primeira, "data/longa");
    const std::string plantas = apoio::ler_ficheiro(FICHEIRO_PLANTAS);
    fs::remove(FICHEIRO_PLANTAS);
    fs::create_symlink("longa/ponte.csv", FICHEIRO_PLANTAS);
    const fs::path antes_de_descer = fs::current_path();
    fs::current_path("data/" + primeira);
    fs::create_directories(segunda + "reais");
    apoio::escrever_ficheiro(segunda + "reais/plantas.csv", plantas);
    ASSERT_EQ(lchown((segunda + "reais").c_str(), apoio::OUTRO_UTILIZADOR, apoio::OUTRO_GRUPO), 0);
    fs::create_symlink(segunda + "reais/plantas.csv", "ponte.csv");
    fs::current_path(antes_de_descer);
    ASSERT_EQ(apoio::ler_ficheiro(FICHEIRO_PLANTAS), plantas) << "the kernel follows it";
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
    // One line, naming the data path: nothing loaded, no menu.
    EXPECT_EQ(execucao.saida.rfind("Erro: ", 0), 0u) << execucao.saida;
    EXPECT_NE(execucao.saida.find("data/plantas.csv"), std::string::npos) << execucao.saida;
    EXPECT_EQ(execucao.saida.find('\n'), execucao.saida.size() - 1) << execucao.saida;
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// The program run as the other user through setpriv, in a working folder of that user's that it
// may enter but not read (0311), from a copy of the program inside it (no folder above need be
// open to that user); under strace with opcoes when they are given.
apoio::Execucao executar_numa_pasta_ilegivel(const std::string& pasta,
                                             const std::vector<std::string>& opcoes) {
    fs::copy_file(apoio::programa(), "hortivante", fs::copy_options::overwrite_existing);
    EXPECT_EQ(chmod("hortivante", 0755), 0);
    apoio::dar_ao_outro_utilizador(pasta);
    EXPECT_EQ(chmod(".", 0311), 0);
    std::vector<std::string> comando =
        opcoes.empty() ? std::vector<std::string>{} : apoio::sob_strace(opcoes, "/dev/null");
    const std::vector<std::string> como_outro = apoio::como_outro_utilizador();
    comando.insert(comando.end(), como_outro.begin(), como_outro.end());
    comando.emplace_back("./hortivante");
    apoio::Execucao execucao =
        apoio::executar_programa(pasta, std::string(NOVA_TAREFA) + "8\n", {}, comando);
    EXPECT_EQ(chmod(".", 0755), 0);
    return execucao;
}

// A working folder that its user may enter but not read cannot be opened to be synced: the first
// save syncs the whole file system that holds data instead.
TEST_F(FalhasSistema, SavesWorkInAWorkingFolderThatCannotBeRead) {
    EXIGIR(Requisito::dar_a_outro, Requisito::setpriv);
    const apoio::Execucao execucao = executar_numa_pasta_ilegivel(pasta(), {});
    EXPECT_TRUE(termina_com(execucao.saida, TAREFA_CRIADA + std::string(GUARDADO) + MENU + SAIDA))
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 0);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_TAREFAS),
              apoio::exemplo("tarefas.csv") + apoio::LINHA_NOVA_TAREFA);
}

// Only a failure of that sync of the whole file system fails the save there.
TEST_F(FalhasSistema, AFailedSyncOfTheFileSystemFailsASaveInAWorkingFolderThatCannotBeRead) {
    EXIGIR(Requisito::dar_a_outro, Requisito::setpriv, Requisito::rastrear);
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao =
        executar_numa_pasta_ilegivel(pasta(), {"-e", "inject=syncfs:error=EIO"});
    const std::string falha = "Erro ao escrever .\n";
    EXPECT_TRUE(termina_com(execucao.saida,
                            TAREFA_CRIADA + falha + EM_MEMORIA + MENU + falha + NAO_GUARDADO))
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

void limitar_descritores(rlim_t total) {
    const rlimit limite{total, total};
    if (setrlimit(RLIMIT_NOFILE, &limite) != 0) {
        _exit(125);
    }
}

// Each turn another program adds a task to the file while the program waits at the menu, and
// the next command's save copies the file before it replaces it: a copy that kept its file open
// would, a few turns on, leave no descriptor for the saves under a low limit.
TEST_F(FalhasSistema, CopiesOfChangedFilesLeaveNoDescriptorOpen) {
    constexpr int VEZES = 12;
    Sessao sessao = abrir_com_tubos(pasta_.caminho(), [] { limitar_descritores(12); });
    ASSERT_GT(sessao.filho, 0);
    std::string esperado;
    for (int vez = 0; vez < VEZES; ++vez) {
        ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
        const int descritor = open(FICHEIRO_TAREFAS, O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(descritor, 0);
        const std::string linha = "9,Outra " + std::to_string(vez) + ",150,0\n";
        ASSERT_EQ(write(descritor, linha.data(), linha.size()), static_cast<ssize_t>(linha.size()));
        close(descritor);
        const std::string copia =
            "data/tarefas.csv.bak" + (vez == 0 ? std::string() : "." + std::to_string(vez));
        esperado += std::string(vez == 0 ? "" : MENU) +
                    "Descrição da tarefa: Data prevista "
                    "(timestamp): " +
                    TAREFA_CRIADA +
                    "Aviso: data/tarefas.csv foi alterado por "
                    "outro programa; cópia guardada em " +
                    copia + "\n" + GUARDADO;
        ASSERT_EQ(write(sessao.escrita, NOVA_TAREFA, strlen(NOVA_TAREFA)),
                  static_cast<ssize_t>(strlen(NOVA_TAREFA)));
    }
    ASSERT_EQ(write(sessao.escrita, "8\n", 2), 2);
    const apoio::Execucao fim = acabar(&sessao);
    EXPECT_NE(sessao.ecra.find(esperado), std::string::npos) << sessao.ecra;
    EXPECT_EQ(sessao.ecra.find("Erro"), std::string::npos) << sessao.ecra;
    EXPECT_TRUE(termina_com(sessao.ecra, SAIDA)) << sessao.ecra;
    EXPECT_EQ(fim.estado, 0);
}

// Each folder that a data file links into is locked while the program runs, whatever the order
// of their names: the second folder's name sorts first, the third's between.
TEST_F(FalhasSistema, EveryFolderADataFileLinksIntoIsLockedWhateverItsName) {
    const char* const ligados[][2] = {
        {FICHEIRO_PLANTAS, "zeta"}, {FICHEIRO_REGAS, "alfa"}, {FICHEIRO_TAREFAS, "meio"}};
    for (const auto& ligado : ligados) {
        fs::create_directory(ligado[1]);
        const std::string final =
            std::string(ligado[1]) + "/" + fs::path(ligado[0]).filename().string();
        fs::rename(ligado[0], final);
        fs::create_symlink("../" + final, ligado[0]);
    }
    Sessao sessao = abrir_com_tubos(pasta_.caminho());
    ASSERT_GT(sessao.filho, 0);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    for (const char* pasta : {"data", "zeta", "alfa", "meio"}) {
        const int descritor = open(pasta, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(descritor, 0) << pasta;
        EXPECT_NE(flock(descritor, LOCK_EX | LOCK_NB), 0) << pasta << " is not locked";
        close(descritor);
    }
    ASSERT_EQ(write(sessao.escrita, "8\n", 2), 2);
    acabar(&sessao);
    EXPECT_TRUE(termina_com(sessao.ecra, SAIDA)) << sessao.ecra;
}

} // namespace
