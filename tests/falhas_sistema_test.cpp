// The program when a system call of its saves and copies fails, made to fail under strace
// (-e inject): an attribute that cannot be read, bits that cannot be set, a read of a copy, a
// temporary file that cannot be created, a look at a copy's name, the sync of a file the first
// save leaves unwritten.
//
// A test says at its start what it needs of the machine (strace, extended attributes), and is
// skipped where that cannot be had.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "falhas_sistema_test.hpp"

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::EM_MEMORIA;
using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::GUARDADO;
using apoio::ligar_plantas_a_reais;
using apoio::MENU;
using apoio::NAO_GUARDADO;
using apoio::NOVA_TAREFA;
using apoio::REGA_RECUSADA;
using apoio::SAIDA;
using apoio::termina_com;

const char* const SEM_COPIA_DAS_REGAS =
    "Erro: não há cópia de data/regas.csv; o programa termina sem o substituir.\n";

// An attribute that cannot be read is never taken for none: the file would lose its ACL, and its
// group gain the mask's rights. The save fails before it replaces anything, as a write does, and
// a load's copy fails like any copy. Only "not supported" and an attribute removed meanwhile
// count as none.
TEST_F(FalhasSistema, AnAttributeThatCannotBeReadFailsTheSaveOrTheCopy) {
    EXIGIR(Requisito::rastrear, Requisito::atributos);
    const char* const nome = "user.hortivante.origem";
    struct Caso {
        const char* nome;
        std::string regas;
        std::vector<std::string> opcoes;
        std::string entrada;
        std::string fim;
        int estado;
    };
    const std::string escrita_falhada = "Erro ao escrever data/tarefas.csv\n";
    const std::string falhas =
        TAREFA_CRIADA + escrita_falhada + EM_MEMORIA + MENU + escrita_falhada + NAO_GUARDADO;
    const std::string copia_falhada =
        "Erro ao criar a cópia data/regas.csv.bak\n" + std::string(SEM_COPIA_DAS_REGAS);
    const std::string regas = apoio::exemplo("regas.csv");
    const Caso casos[] = {
        {"the list of names, an I/O error",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=flistxattr:error=EIO"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"the list of names, longer than the buffer",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=flistxattr:error=ERANGE"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"one value, an I/O error",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=fgetxattr:error=EIO"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"one value, larger than the buffer",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=fgetxattr:error=E2BIG"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"the list of a load's copy",
         regas + REGA_RECUSADA,
         {"-P", FICHEIRO_REGAS, "-e", "inject=flistxattr:error=EIO"},
         "8\n",
         copia_falhada,
         1},
        {"a value of a load's copy",
         regas + REGA_RECUSADA,
         {"-P", FICHEIRO_REGAS, "-e", "inject=fgetxattr:error=EACCES"},
         "8\n",
         copia_falhada,
         1},
        {"a file system without attributes",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=flistxattr:error=EOPNOTSUPP"},
         std::string(NOVA_TAREFA) + "8\n",
         TAREFA_CRIADA + std::string(GUARDADO) + MENU + SAIDA,
         0},
        {"an attribute removed while the list is read",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=fgetxattr:error=ENODATA"},
         std::string(NOVA_TAREFA) + "8\n",
         TAREFA_CRIADA + std::string(GUARDADO) + MENU + SAIDA,
         0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, caso.regas);
        for (const char* caminho : {FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
            ASSERT_EQ(setxattr(caminho, nome, "horta", 5, 0), 0) << caminho;
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(caso.entrada, caso.opcoes);
        EXPECT_TRUE(termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, caso.estado);
        if (caso.estado != 0) {
            EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
        }
        // A run that ends as it would with no failure shows only in its trace that one came.
        EXPECT_FALSE(apoio::injectadas("rastro").empty());
    }
}

// A new file left 0600 would shut its group out: permission bits that cannot be set fail the
// save as a file that cannot be opened for writing, whether it replaces a file or is new.
TEST_F(FalhasSistema, BitsThatCannotBeSetFailTheSaveAsAnOpen) {
    EXIGIR(Requisito::rastrear);
    const std::string aberta_falhada = "Erro ao abrir data/tarefas.csv para escrita\n";
    std::string fim = TAREFA_CRIADA + aberta_falhada + EM_MEMORIA + MENU;
    fim += aberta_falhada + NAO_GUARDADO;
    for (const bool existe : {true, false}) {
        SCOPED_TRACE(existe ? "replacing a file" : "a new file");
        recomecar();
        if (!existe) {
            fs::remove(FICHEIRO_TAREFAS);
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao =
            executar_com_falha(std::string(NOVA_TAREFA) + "8\n", {"-e", "inject=fchmod:error=EIO"});
        EXPECT_TRUE(termina_com(execucao.saida, fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// A read that fails while a file is copied is no end of the file, and reading again would meet
// it again: the copy fails at once (the program ends before the menu, as without a copy) and
// leaves no temporary file. Only an interrupted read is read again.
TEST_F(FalhasSistema, AReadThatFailsWhileCopyingFailsTheCopyAtOnce) {
    EXIGIR(Requisito::rastrear);
    struct Caso {
        const char* erro;
        std::string saida; // after the refused watering's message
        int estado;
    };
    const std::string regas = apoio::exemplo("regas.csv") + REGA_RECUSADA;
    const Caso casos[] = {
        {"EIO", "Erro ao criar a cópia data/regas.csv.bak\n" + std::string(SEM_COPIA_DAS_REGAS), 1},
        {"EINTR", "Aviso: cópia do ficheiro original guardada em data/regas.csv.bak\n", 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.erro);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, regas);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(
            "8\n", {"-P", FICHEIRO_REGAS, "-e",
                    std::string("inject=pread64:error=") + caso.erro + ":when=1"});
        EXPECT_NE(execucao.saida.find("Erro: planta com ID 9 não encontrada\n" + caso.saida),
                  std::string::npos)
            << execucao.saida;
        EXPECT_EQ(execucao.estado, caso.estado);
        auto esperado = antes;
        if (caso.estado == 0) {
            esperado["regas.csv.bak"] = regas;
            esperado["regas.csv"] = apoio::exemplo("regas.csv");
        }
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
        EXPECT_EQ(apoio::injectadas("rastro"), std::vector<std::string>{"pread64"});
    }
}

// Only a name that something occupies is passed over for the next one: a full disk, an I/O error
// or a folder that may not be written would meet .tmp.1 … .tmp.999 alike. The save fails at
// once; here only the first try fails, so a save that tried the next name would succeed.
TEST_F(FalhasSistema, ATemporaryFileThatCannotBeCreatedFailsTheSaveAtOnce) {
    EXIGIR(Requisito::rastrear);
    const std::string esperado = TAREFA_CRIADA +
                                 std::string("Erro ao abrir data/tarefas.csv para escrita\n") +
                                 EM_MEMORIA + MENU + SAIDA;
    for (const char* erro : {"ENOSPC", "EDQUOT", "EIO", "EACCES", "EROFS"}) {
        SCOPED_TRACE(erro);
        recomecar();
        const apoio::Execucao execucao =
            executar_com_falha(std::string(NOVA_TAREFA) + "8\n",
                               {"-P", "tarefas.csv.tmp", "-e",
                                std::string("inject=openat:error=") + erro + ":when=1"});
        EXPECT_TRUE(termina_com(execucao.saida, esperado)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 0);
        EXPECT_FALSE(apoio::existe("data/tarefas.csv.tmp.1"));
    }
}

// A look at a copy's name that answers anything but "no such file" is no free name, and the copy
// fails naming that name. A look that answers "no such file" where an older copy lies must not
// cost that copy, which may hold what exists nowhere else: a copy never replaces a file. The
// names are looked at in the data folder held, by the name alone.
TEST_F(FalhasSistema, ACopyFailsWhenItsNameCannotBeLookedAtAndNeverReplacesAnOlderCopy) {
    EXIGIR(Requisito::nativo, Requisito::rastrear);
    struct Caso {
        const char* nome;
        std::vector<std::string> ocupados; // as apoio::ocupar_nome takes them
        const char* olhado;                // the name whose look fails, in the data folder
        const char* erro;
        const char* copia; // named in the message
    };
    const Caso casos[] = {
        {"an I/O error", {}, "regas.csv.bak", "EIO", "data/regas.csv.bak"},
        {"a look that may not be made, after an older copy",
         {"regas.csv.bak"},
         "regas.csv.bak.1",
         "EACCES",
         "data/regas.csv.bak.1"},
        {"too many links on the way", {}, "regas.csv.bak", "ELOOP", "data/regas.csv.bak"},
        {"\"no such file\" where an older copy lies",
         {"regas.csv.bak"},
         "regas.csv.bak",
         "ENOENT",
         "data/regas.csv.bak"},
    };
    const std::string regas = apoio::exemplo("regas.csv") + REGA_RECUSADA;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, regas);
        for (const std::string& ocupado : caso.ocupados) {
            apoio::ocupar_nome("data", ocupado);
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(
            "8\n", {"-P", caso.olhado, "-e",
                    std::string("inject=newfstatat,lstat:error=") + caso.erro + ":when=1"});
        EXPECT_TRUE(termina_com(execucao.saida, "Erro ao criar a cópia " + std::string(caso.copia) +
                                                    "\n" + SEM_COPIA_DAS_REGAS))
            << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// Before its first confirmation a run syncs the data files it does not write: one whose sync
// fails fails the save, named as the program reaches it (its data path, also through a link),
// and the confirmation is not given.
TEST_F(FalhasSistema, AFailedSyncOfAFileTheFirstSaveLeavesUnwrittenFailsItAndNamesTheFile) {
    EXIGIR(Requisito::rastrear);
    struct Caso {
        const char* nome;
        bool com_ligacao;
        const char* sincronizado; // the file whose sync fails, as reached
        std::string entrada;
        std::string fim;
    };
    const auto falha = [](const char* ficheiro) {
        return "Erro ao escrever " + std::string(ficheiro) + "\n";
    };
    const Caso casos[] = {
        {"the waterings, at option 8", false, FICHEIRO_REGAS, "8\n",
         std::string(MENU) + falha(FICHEIRO_REGAS) + NAO_GUARDADO},
        {"the tasks, at option 8", false, FICHEIRO_TAREFAS, "8\n",
         std::string(MENU) + falha(FICHEIRO_TAREFAS) + NAO_GUARDADO},
        {"the waterings, after a new task", false, FICHEIRO_REGAS, std::string(NOVA_TAREFA) + "8\n",
         TAREFA_CRIADA + falha(FICHEIRO_REGAS) + EM_MEMORIA + MENU + falha(FICHEIRO_REGAS) +
             NAO_GUARDADO},
        {"the plants through a link", true, "data/reais/plantas.csv", "8\n",
         std::string(MENU) + falha(FICHEIRO_PLANTAS) + NAO_GUARDADO},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.com_ligacao) {
            ligar_plantas_a_reais();
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(
            caso.entrada, {"-P", caso.sincronizado, "-e", "inject=fsync:error=EIO"});
        EXPECT_TRUE(termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.saida.find(GUARDADO), std::string::npos) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

} // namespace
