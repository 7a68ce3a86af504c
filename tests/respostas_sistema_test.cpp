// The program when a call answers what it rarely does: an interruption or a "try again" on any
// call, waited out as if it never came; and a failure to give a new file what its model has (an
// extended attribute, its owner) or to have it written out, which fails the save that met it.
// Each call is made to answer so under strace (-e inject).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "constantes.hpp"
#include "rastro_strace.hpp"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::EM_MEMORIA;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::NAO_GUARDADO;
using apoio::NOVA_TAREFA;

const char* const TAREFA_CRIADA = "Tarefa criada com sucesso!\n";

class RespostasSistema : public apoio::ProgramaNoExemplo {
  protected:
    void SetUp() override {
        if (!apoio::ha_ferramenta("strace")) {
            GTEST_SKIP() << "needs strace, to make a system call answer otherwise";
        }
        ProgramaNoExemplo::SetUp();
    }

    void recomecar() {
        fs::remove_all("data");
        ProgramaNoExemplo::SetUp();
    }

    apoio::Execucao executar_com(const std::string& entrada,
                                 const std::vector<std::string>& opcoes) const {
        return executar(entrada, {}, apoio::sob_strace(opcoes));
    }
};

// Whatever a call that was interrupted or asked to be tried again is for (writing the dialogue,
// opening, reading or writing a data file, locking a folder), the run is the run without it:
// the same output, the same files, status 0.
TEST_F(RespostasSistema, AnInterruptedOrPausedCallIsMadeAgainAndTheRunIsUnchanged) {
    const std::string entrada = std::string(NOVA_TAREFA) + "1\n8\n";
    recomecar();
    const apoio::Execucao referencia = executar_com(entrada, {"-e", "trace=none"});
    ASSERT_EQ(referencia.estado, 0) << referencia.saida;
    const auto ficheiros = apoio::conteudo_da_pasta("data");
    struct Caso {
        const char* nome;
        std::vector<std::string> opcoes;
    };
    const std::vector<Caso> casos = {
        {"the first write of the dialogue, interrupted", {"-e", "inject=write:error=EINTR:when=1"}},
        {"a later write of the dialogue, asked to wait",
         {"-e", "inject=write:error=EAGAIN:when=2"}},
        {"the plants file opened, asked to wait",
         {"-P", "data/plantas.csv", "-e", "inject=openat:error=EAGAIN:when=1"}},
        {"the plants file opened, interrupted",
         {"-P", "data/plantas.csv", "-e", "inject=openat:error=EINTR:when=1"}},
        {"the plants file read, asked to wait",
         {"-P", "data/plantas.csv", "-e", "inject=read:error=EAGAIN:when=1"}},
        {"the data folder's lock, interrupted", {"-e", "inject=flock:error=EINTR:when=1"}},
        {"the data folder opened for its lock, asked to wait",
         {"-P", "data", "-e", "inject=openat:error=EAGAIN:when=1"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        const apoio::Execucao execucao = executar_com(entrada, caso.opcoes);
        EXPECT_EQ(execucao.saida, referencia.saida);
        EXPECT_EQ(execucao.estado, 0);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), ficheiros);
    }
}

// A new file that cannot be given what its model has would bend the user's set-up at the rename:
// the save fails before it replaces anything, and the change stays in memory. An owner refused
// for any reason but the lack of a right fails the file as its bits do (an open); an attribute
// that cannot be given, or a file the kernel will not write out, as a write.
TEST_F(RespostasSistema, ANewFileThatCannotBeGivenItsModelsSetUpFailsTheSave) {
    const std::string aberta = "Erro ao abrir data/tarefas.csv para escrita\n";
    struct Caso {
        const char* nome;
        std::vector<std::string> opcoes;
        bool com_atributo;   // the tasks file has an extended attribute of the user's
        bool sem_regas;      // the waterings file is missing, so that the save writes two files
        std::string falhada; // the save's message
    };
    const std::vector<Caso> casos = {
        {"an owner refused by an I/O error",
         {"-e", "inject=fchown:error=EIO"},
         false,
         false,
         aberta},
        {"an owner refused on a read-only file system",
         {"-e", "inject=fchown:error=EROFS"},
         false,
         false,
         aberta},
        {"an attribute that cannot be given",
         {"-e", "inject=fsetxattr:error=EIO"},
         true,
         false,
         "Erro ao escrever data/tarefas.csv\n"},
        {"an attribute the file system refuses",
         {"-e", "inject=fsetxattr:error=EOPNOTSUPP"},
         true,
         false,
         "Erro ao escrever data/tarefas.csv\n"},
        {"a file the kernel will not write out",
         {"-e", "inject=sync_file_range:error=EIO"},
         false,
         true,
         "Erro ao escrever data/regas.csv\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.com_atributo && setxattr(FICHEIRO_TAREFAS, "user.horta", "tarefas", 7, 0) != 0) {
            GTEST_SKIP() << "the file system takes no user.* extended attribute";
        }
        if (caso.sem_regas) {
            fs::remove(FICHEIRO_REGAS);
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao =
            executar_com(std::string(NOVA_TAREFA) + "8\n", caso.opcoes);
        const std::string fim =
            TAREFA_CRIADA + caso.falhada + EM_MEMORIA + apoio::MENU + caso.falhada + NAO_GUARDADO;
        EXPECT_TRUE(execucao.saida.size() >= fim.size() &&
                    execucao.saida.compare(execucao.saida.size() - fim.size(), fim.size(), fim) ==
                        0)
            << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

} // namespace
