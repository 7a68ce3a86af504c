// The program when a call answers what it rarely does: an interruption or a "try again" on any
// call, waited out as if it never came, and an interrupted close, which has closed; and a failure
// to give a new file what its model has (an extended attribute, its owner) or to have it written
// out, which fails the save that met it. Each call is made to answer so under strace (-e inject).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "constantes.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::EM_MEMORIA;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;
using apoio::NAO_GUARDADO;
using apoio::NOVA_TAREFA;
using apoio::REGA_RECUSADA;
using apoio::Requisito;
using apoio::TAREFA_CRIADA;

// One run of the program under strace with these options, for a save that must fail.
struct CasoSemModelo {
    const char* nome;
    std::vector<std::string> opcoes;
    bool sem_regas;      // the waterings file is missing, so that the save writes two files
    std::string falhada; // the save's message
};

class RespostasSistema : public apoio::ProgramaNoExemplo {
  protected:
    // The program under strace with these options, its standard input the file "entrada" beside
    // data/, which -P can name.
    apoio::Execucao executar_com(const std::vector<std::string>& opcoes) const {
        const std::string entrada = pasta() + "/entrada";
        return executar(
            "",
            [&entrada] {
                const int ficheiro = open(entrada.c_str(), O_RDONLY | O_CLOEXEC);
                if (ficheiro < 0 || dup2(ficheiro, STDIN_FILENO) < 0) {
                    _exit(125);
                }
                close(ficheiro);
            },
            apoio::sob_strace(opcoes));
    }

    // One call made to answer otherwise (strace's options), and the call that answers so, once.
    struct Resposta {
        const char* nome;
        std::vector<std::string> opcoes;
        const char* chamada;
    };

    // Runs the session (its input, and the data set as preparar leaves the example) once as it
    // is, then once for each answer: each run must be the first, byte for byte, and its trace show
    // that the answer came.
    void comparar_com_a_sessao(const std::string& entrada, const std::function<void()>& preparar,
                               const std::vector<Resposta>& respostas) {
        apoio::escrever_ficheiro("entrada", entrada);
        const auto comecar = [&] {
            recomecar();
            if (preparar) {
                preparar();
            }
        };
        comecar();
        const apoio::Execucao referencia = executar_com({"-e", "trace=none"});
        ASSERT_EQ(referencia.estado, 0) << referencia.saida;
        const auto ficheiros = apoio::conteudo_da_pasta("data");
        for (const Resposta& resposta : respostas) {
            SCOPED_TRACE(resposta.nome);
            comecar();
            const apoio::Execucao execucao = executar_com(resposta.opcoes);
            EXPECT_EQ(execucao.saida, referencia.saida);
            EXPECT_EQ(execucao.estado, 0);
            EXPECT_EQ(apoio::conteudo_da_pasta("data"), ficheiros);
            EXPECT_EQ(apoio::injectadas("rastro"), std::vector<std::string>{resposta.chamada});
        }
    }

    // Runs each case from the example, which preparar changes first: the save fails with its
    // message, before it replaces anything, and the change stays in memory.
    void verificar_gravacao_falhada(const std::function<void()>& preparar,
                                    const std::vector<CasoSemModelo>& casos) {
        for (const CasoSemModelo& caso : casos) {
            SCOPED_TRACE(caso.nome);
            recomecar();
            preparar();
            if (caso.sem_regas) {
                fs::remove(FICHEIRO_REGAS);
            }
            const auto antes = apoio::conteudo_da_pasta("data");
            const apoio::Execucao execucao =
                executar_com_falha(std::string(NOVA_TAREFA) + "8\n", caso.opcoes);
            EXPECT_TRUE(apoio::termina_com(execucao.saida, TAREFA_CRIADA + caso.falhada +
                                                               EM_MEMORIA + apoio::MENU +
                                                               caso.falhada + NAO_GUARDADO))
                << execucao.saida;
            EXPECT_EQ(execucao.estado, 1);
            EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
        }
    }
};

// Whatever a call that was interrupted or asked to be tried again is for (writing the dialogue,
// reading the user's answers, opening, reading or writing a data file, locking a folder), the run
// is the run without it: the same output, the same files, status 0.
TEST_F(RespostasSistema, AnInterruptedOrPausedCallIsMadeAgainAndTheRunIsUnchanged) {
    EXIGIR(Requisito::rastrear);
    comparar_com_a_sessao(
        std::string(NOVA_TAREFA) + "1\n8\n", {},
        {
            {"the first write of the dialogue, interrupted",
             {"-e", "inject=write:error=EINTR:when=1"},
             "write"},
            {"a later write of the dialogue, asked to wait",
             {"-e", "inject=write:error=EAGAIN:when=2"},
             "write"},
            // Opened by its name in the data folder held.
            {"the plants file opened, asked to wait",
             {"-P", "plantas.csv", "-e", "inject=openat:error=EAGAIN:when=1"},
             "openat"},
            {"the plants file opened, interrupted",
             {"-P", "plantas.csv", "-e", "inject=openat:error=EINTR:when=1"},
             "openat"},
            {"the plants file read, asked to wait",
             {"-P", "data/plantas.csv", "-e", "inject=read:error=EAGAIN:when=1"},
             "read"},
            {"the data folder's lock, interrupted",
             {"-e", "inject=flock:error=EINTR:when=1"},
             "flock"},
            {"the data folder opened for its lock, asked to wait",
             {"-P", "data", "-e", "inject=openat:error=EAGAIN:when=1"},
             "openat"},
            // Another program may have left the input non-blocking: a read that finds nothing yet
            // ends no session, and the commands waiting in the input are all carried out.
            {"the user's answers read, asked to wait",
             {"-P", "entrada", "-e", "inject=read:error=EAGAIN:when=1"},
             "read"},
            {"the user's answers read, interrupted",
             {"-P", "entrada", "-e", "inject=read:error=EINTR:when=1"},
             "read"},
        });
}

// A close that a signal interrupts has still closed the descriptor, and the sync before it has
// put the file on the disk: a save or a copy that met one is confirmed as without it. Each close
// is named by its file's real path, as strace sees a descriptor's: the working folder's after its
// sync, a data file's let go before the new file is renamed over it, a copy's.
TEST_F(RespostasSistema, AnInterruptedCloseAfterASyncIsNoFailure) {
    EXIGIR(Requisito::rastrear);
    const std::string atual = fs::canonical(".").string();
    const auto fechar_interrompido = [](const char* quando) {
        return "inject=close:error=EINTR:when=" + std::string(quando);
    };
    comparar_com_a_sessao(std::string(NOVA_TAREFA) + "1\n8\n", {},
                          {
                              {"the working folder, synced by the first save",
                               {"-P", atual, "-e", fechar_interrompido("1")},
                               "close"},
                              {"the tasks file, let go before the new one is renamed over it",
                               {"-P", atual + "/data/tarefas.csv", "-e", fechar_interrompido("1")},
                               "close"},
                          });
    comparar_com_a_sessao(
        "8\n", [] { apoio::acrescentar(FICHEIRO_REGAS, REGA_RECUSADA); },
        {
            {"the temporary file of a load's copy",
             {"-P", atual + "/data/regas.csv.bak.tmp", "-e", fechar_interrompido("1")},
             "close"},
        });
}

// A new file that cannot be given what its model has would bend the user's set-up at the rename:
// the save fails before it replaces anything, and the change stays in memory. An owner refused
// for any reason but the lack of a right fails the file as its bits do (an open); a file the
// kernel will not write out, as a write.
TEST_F(RespostasSistema, ANewFileThatCannotBeGivenItsOwnerOrWrittenOutFailsTheSave) {
    EXIGIR(Requisito::rastrear);
    const std::string aberta = "Erro ao abrir data/tarefas.csv para escrita\n";
    verificar_gravacao_falhada(
        [] {},
        {
            {"an owner refused by an I/O error", {"-e", "inject=fchown:error=EIO"}, false, aberta},
            {"an owner refused on a read-only file system",
             {"-e", "inject=fchown:error=EROFS"},
             false,
             aberta},
            // Started on the second file, whose write-out overlaps the first one's sync.
            {"a file the kernel will not write out",
             {"-e", "inject=sync_file_range:error=EIO"},
             true,
             "Erro ao escrever data/tarefas.csv\n"},
        });
}

// An extended attribute of the user's that cannot be given fails the file as a write does.
TEST_F(RespostasSistema, ANewFileThatCannotBeGivenItsModelsAttributeFailsTheSave) {
    EXIGIR(Requisito::rastrear, Requisito::atributos);
    const std::string escrita = "Erro ao escrever data/tarefas.csv\n";
    verificar_gravacao_falhada(
        [] {
            EXPECT_EQ(setxattr(FICHEIRO_TAREFAS, "user.horta", "tarefas", 7, 0), 0)
                << strerror(errno);
        },
        {
            {"an attribute that cannot be given",
             {"-e", "inject=fsetxattr:error=EIO"},
             false,
             escrita},
            {"an attribute the file system refuses",
             {"-e", "inject=fsetxattr:error=EOPNOTSUPP"},
             false,
             escrita},
        });
}

} // namespace
