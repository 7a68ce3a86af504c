// The signals that end a session (SIGHUP, SIGINT, SIGTERM) and an input that pauses, on the real
// program: what it holds is saved before it ends by the signal, and an answer is whole only at
// its newline or at the end of the input.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"
#include "sessao.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::MENU;
using apoio::NOVA_TAREFA;
using apoio::Requisito;
using apoio::SAIDA;
using apoio::termina_com;
using Sinais = apoio::ProgramaNoExemplo;

std::string tarefas_com_a_nova() {
    return apoio::exemplo("tarefas.csv") + apoio::LINHA_NOVA_TAREFA;
}

// How a process ended, as a shell would put it.
std::string como_terminou(int estado) {
    if (WIFSIGNALED(estado)) {
        return std::string("killed by ") + sigabbrev_np(WTERMSIG(estado));
    }
    return "exit " + std::to_string(WEXITSTATUS(estado));
}

std::string morto_por(int sinal) {
    return std::string("killed by ") + sigabbrev_np(sinal);
}

int esperar_filho(pid_t filho) {
    int estado = 0;
    while (waitpid(filho, &estado, 0) < 0 && errno == EINTR) {
    }
    return estado;
}

// The largest file the running program may write from now on: a full disk, and then room again.
void limitar_ficheiros_de(pid_t processo, rlim_t bytes) {
    rlimit limite{};
    ASSERT_EQ(prlimit(processo, RLIMIT_FSIZE, nullptr, &limite), 0);
    limite.rlim_cur = bytes;
    ASSERT_EQ(prlimit(processo, RLIMIT_FSIZE, &limite, nullptr), 0);
}

// Lets the program take all it was given and wait for more: a pause that it meets, however fast
// or slow the machine.
void pausar(Sessao* sessao) {
    EXPECT_TRUE(esperar_leitura_da_entrada(sessao->filho, 0, sessao->escrita)) << sessao->ecra;
}

// Types bytes at the program. A program that has already ended fails the test, not the whole run:
// the signal of a write to its closed input is held and taken back.
void escrever_na_sessao(Sessao* sessao, const std::string& bytes) {
    sigset_t quebra;
    sigemptyset(&quebra);
    sigaddset(&quebra, SIGPIPE);
    sigset_t anterior;
    pthread_sigmask(SIG_BLOCK, &quebra, &anterior);
    const ssize_t escritos = write(sessao->escrita, bytes.data(), bytes.size());
    const timespec agora{0, 0};
    while (sigtimedwait(&quebra, nullptr, &agora) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    ASSERT_EQ(escritos, static_cast<ssize_t>(bytes.size())) << sessao->ecra;
}

std::vector<std::string> nomes_em(const std::string& pasta) {
    std::vector<std::string> nomes;
    for (const auto& [nome, bytes] : apoio::conteudo_da_pasta(pasta)) {
        nomes.push_back(nome);
    }
    return nomes;
}

std::vector<std::string> so_os_dados() {
    return {"plantas.csv", "regas.csv", "tarefas.csv"};
}

// How the signal reaches the program while it waits at the menu.
enum class Entrega {
    kill,     // sent by another program (a shutdown, kill)
    teclado,  // typed at the terminal: Ctrl-C
    desligar, // the terminal goes away: its window is closed
};

struct CasoSinal {
    const char* nome;
    bool terminal;
    int sinal;
    Entrega entrega;
};

void PrintTo(const CasoSinal& caso, std::ostream* destino) {
    *destino << caso.nome;
}

class SinalNaEspera : public Sinais, public testing::WithParamInterface<CasoSinal> {};

// A save failed for want of room: the change stays in memory. Room is made again, and then the
// signal comes while the program waits for the next option. It saves, says goodbye where it
// still can, and ends by that signal.
TEST_P(SinalNaEspera, SavesWhatAFailedSaveKeptThenEndsByTheSignal) {
    const CasoSinal& caso = GetParam();
    Sessao sessao =
        caso.terminal ? abrir_terminal(pasta_.caminho()) : abrir_com_tubos(pasta_.caminho());
    ASSERT_GT(sessao.filho, 0);
    // The tasks file with the new task takes 69 bytes.
    limitar_ficheiros_de(sessao.filho, 50);
    responder(&sessao, "Opcao: ", "6");
    responder(&sessao, "Descrição da tarefa: ", "Mondar a horta");
    responder(&sessao, "Data prevista (timestamp): ", "140");
    ASSERT_TRUE(esperar(&sessao, "Erro ao escrever data/tarefas.csv")) << sessao.ecra;
    ASSERT_TRUE(esperar(&sessao, "Aviso: as alterações continuam em memória")) << sessao.ecra;
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    limitar_ficheiros_de(sessao.filho, RLIM_INFINITY);
    switch (caso.entrega) {
    case Entrega::kill:
        ASSERT_EQ(kill(sessao.filho, caso.sinal), 0);
        break;
    case Entrega::teclado:
        escrever_na_sessao(&sessao, "\x03");
        break;
    case Entrega::desligar:
        close(sessao.escrita);
        sessao.escrita = sessao.leitura = -1;
        break;
    }
    if (caso.entrega != Entrega::desligar) {
        esperar_pelo_fim(&sessao);
        fechar(&sessao);
        // A terminal shows the Ctrl-C it was typed as.
        const std::string eco = caso.entrega == Entrega::teclado ? "^C" : "";
        EXPECT_TRUE(termina_com(sem_retornos(sessao.ecra), "Opcao: " + eco + "\n" + SAIDA))
            << sessao.ecra;
    }
    EXPECT_EQ(como_terminou(esperar_filho(sessao.filho)), morto_por(caso.sinal));
    EXPECT_EQ(apoio::ler_ficheiro("data/tarefas.csv"), tarefas_com_a_nova());
    EXPECT_EQ(nomes_em("data"), so_os_dados());
}

INSTANTIATE_TEST_SUITE_P(
    Sinais, SinalNaEspera,
    testing::Values(CasoSinal{"SigtermThroughPipes", false, SIGTERM, Entrega::kill},
                    CasoSinal{"SigintThroughPipes", false, SIGINT, Entrega::kill},
                    CasoSinal{"SighupThroughPipes", false, SIGHUP, Entrega::kill},
                    CasoSinal{"SigtermAtATerminal", true, SIGTERM, Entrega::kill},
                    CasoSinal{"CtrlCAtATerminal", true, SIGINT, Entrega::teclado},
                    CasoSinal{"TheTerminalClosed", true, SIGHUP, Entrega::desligar}),
    [](const testing::TestParamInfo<CasoSinal>& caso) { return std::string(caso.param.nome); });

// The signal arrives in the middle of a command's save (at its first sync): the save finishes and
// confirms, and the program then ends at the next menu, as at the end of the input, without
// running the commands still waiting in the input.
TEST_F(Sinais, ASignalDuringASaveLetsItFinishAndEndsAtTheNextMenu) {
    EXIGIR(Requisito::rastrear);
    for (const int sinal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(sinal));
        SetUp();
        const std::string injeccao = std::string("fsync:signal=") + sigabbrev_np(sinal) + ":when=1";
        const apoio::Execucao execucao =
            executar(std::string(NOVA_TAREFA) + "1\n8\n", {},
                     apoio::sob_strace({"-e", "trace=fsync", "-e", "inject=" + injeccao}));
        EXPECT_EQ(execucao.saida, apoio::carregamento() + MENU +
                                      "Descrição da tarefa: Data prevista (timestamp): "
                                      "Tarefa criada com sucesso!\nDados guardados com sucesso!\n" +
                                      MENU + "\n" + SAIDA);
        EXPECT_EQ(execucao.estado, 128 + sinal);
        EXPECT_EQ(apoio::ler_ficheiro("data/tarefas.csv"), tarefas_com_a_nova());
        EXPECT_EQ(nomes_em("data"), so_os_dados());
    }
}

// A first signal while the program waits, a second one during the save it then makes: the
// program ends at once, with each file wholly old or wholly new, and the next run loads them.
// The first signal comes at the first wait, though the whole input is there: the input stops at
// once, and neither the listing nor the task is ever read.
TEST_F(Sinais, ASecondSignalDuringTheFinalSaveEndsTheProgramAtOnce) {
    EXIGIR(Requisito::rastrear);
    // A blank line at the end, which loading passes over, makes the save rewrite the file.
    const std::string antigas = apoio::exemplo("plantas.csv") + "\n";
    apoio::escrever_ficheiro("data/plantas.csv", antigas);
    const apoio::Execucao execucao =
        executar("1\n" + std::string(NOVA_TAREFA) + "8\n", {},
                 apoio::sob_strace({"-e", "trace=ppoll,rename,renameat,renameat2", "-e",
                                    "inject=ppoll:signal=SIGTERM:when=1", "-e",
                                    "inject=rename,renameat,renameat2:signal=SIGTERM:when=1"}));
    const std::string inicio = apoio::carregamento() + MENU;
    ASSERT_EQ(execucao.saida.rfind(inicio, 0), 0u) << execucao.saida;
    const std::string dialogo = execucao.saida.substr(inicio.size());
    EXPECT_EQ(dialogo.find("Descrição da tarefa: "), std::string::npos) << dialogo;
    EXPECT_EQ(dialogo.find("Dados guardados"), std::string::npos) << dialogo;
    EXPECT_EQ(execucao.estado, 128 + SIGTERM);
    const std::string plantas = apoio::ler_ficheiro("data/plantas.csv");
    EXPECT_TRUE(plantas == antigas || plantas == apoio::exemplo("plantas.csv")) << plantas;
    EXPECT_EQ(apoio::ler_ficheiro("data/regas.csv"), apoio::exemplo("regas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro("data/tarefas.csv"), apoio::exemplo("tarefas.csv"));
    const apoio::Execucao seguinte = executar("8\n");
    EXPECT_EQ(seguinte.saida, apoio::carregamento() + MENU + SAIDA);
    EXPECT_EQ(seguinte.estado, 0);
}

// Started with a signal ignored, as nohup does to the hang-up or a shell to a background job's
// Ctrl-C, the program leaves it ignored.
TEST_F(Sinais, ASignalIgnoredAtTheStartStaysIgnored) {
    Sessao sessao = abrir_com_tubos(pasta_.caminho(), [] { signal(SIGHUP, SIG_IGN); });
    ASSERT_GT(sessao.filho, 0);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    ASSERT_EQ(kill(sessao.filho, SIGHUP), 0);
    responder(&sessao, "", "1");
    EXPECT_TRUE(esperar(&sessao, "===== LISTA DE PLANTAS =====")) << sessao.ecra;
    responder(&sessao, "Opcao: ", "8");
    esperar_pelo_fim(&sessao);
    fechar(&sessao);
    EXPECT_EQ(como_terminou(esperar_filho(sessao.filho)), "exit 0");
    EXPECT_TRUE(termina_com(sessao.ecra, SAIDA)) << sessao.ecra;
}

// An input left non-blocking by another program: each pause is waited out, and an answer is
// whole only at its newline.
TEST_F(Sinais, ANonBlockingInputThatComesInPiecesIsWaitedFor) {
    EXIGIR(Requisito::nativo, Requisito::chamada_visivel);
    Sessao sessao = abrir_com_tubos(pasta_.caminho(), [] {
        const int estado = fcntl(STDIN_FILENO, F_GETFL);
        if (estado < 0 || fcntl(STDIN_FILENO, F_SETFL, estado | O_NONBLOCK) != 0) {
            _exit(125);
        }
    });
    ASSERT_GT(sessao.filho, 0);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    pausar(&sessao);
    for (const char* pedaco :
         {"2", "\n1", "0\nSal", "sa\nPetroselinum crispum\n01/0", "2/2026\n", "4", "\n"}) {
        escrever_na_sessao(&sessao, pedaco);
        pausar(&sessao);
    }
    ASSERT_TRUE(esperar(&sessao, "Dados guardados com sucesso!\n")) << sessao.ecra;
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    escrever_na_sessao(&sessao, "8");
    pausar(&sessao);
    escrever_na_sessao(&sessao, "\n");
    esperar_pelo_fim(&sessao);
    fechar(&sessao);
    EXPECT_EQ(como_terminou(esperar_filho(sessao.filho)), "exit 0");
    EXPECT_EQ(sessao.ecra, apoio::carregamento() + MENU +
                               "ID da planta: Nome: Espécie: Data de plantio (DD/MM/AAAA): "
                               "Intervalo de rega (dias): Dados guardados com sucesso!\n" +
                               MENU + SAIDA);
    EXPECT_EQ(apoio::ler_ficheiro("data/plantas.csv"),
              apoio::exemplo("plantas.csv") + "10,Salsa,Petroselinum crispum,01/02/2026,4,100\n");
}

// A wait for input that is interrupted without one of the session's signals is waited out.
TEST_F(Sinais, AnInterruptedWaitForInputIsWaitedOut) {
    EXIGIR(Requisito::rastrear);
    const apoio::Execucao execucao = executar(
        std::string(NOVA_TAREFA) + "8\n", {},
        apoio::sob_strace({"-e", "trace=ppoll", "-e", "inject=ppoll:error=EINTR:when=1..3"}));
    EXPECT_EQ(execucao.saida, apoio::carregamento() + MENU +
                                  "Descrição da tarefa: Data prevista (timestamp): "
                                  "Tarefa criada com sucesso!\nDados guardados com sucesso!\n" +
                                  MENU + SAIDA);
    EXPECT_EQ(execucao.estado, 0);
    EXPECT_EQ(apoio::ler_ficheiro("data/tarefas.csv"), tarefas_com_a_nova());
    EXPECT_EQ(apoio::injectadas("rastro"), std::vector<std::string>(3, "ppoll"));
}

// An answer that holds no number is refused as soon as its first byte is read, not once the rest
// of its line arrives.
TEST_F(Sinais, ANonNumbersRefusalIsShownBeforeTheRestOfItsLine) {
    Sessao sessao = abrir_com_tubos(pasta_.caminho());
    ASSERT_GT(sessao.filho, 0);
    responder(&sessao, "Opcao: ", "3");
    ASSERT_TRUE(esperar(&sessao, "ID da planta: ")) << sessao.ecra;
    escrever_na_sessao(&sessao, "abc");
    EXPECT_TRUE(esperar(&sessao, "Erro: valor inválido, introduza um número inteiro.\n"))
        << sessao.ecra;
    escrever_na_sessao(&sessao, " 1\n");
    responder(&sessao, "Opcao: ", "8");
    esperar_pelo_fim(&sessao);
    fechar(&sessao);
    EXPECT_EQ(como_terminou(esperar_filho(sessao.filho)), "exit 0");
    EXPECT_EQ(sessao.ecra,
              apoio::carregamento() + MENU +
                  "ID da planta: Erro: valor inválido, introduza um número inteiro.\n" + MENU +
                  SAIDA);
}

// With standard input closed, the first descriptor the program opens is 0, the lock on data/:
// the program still starts, and its first read fails as a read of a closed input would.
TEST_F(Sinais, WithStandardInputClosedTheProgramStartsAndReportsTheFailedRead) {
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao = executar("", [] { close(STDIN_FILENO); });
    EXPECT_EQ(execucao.saida,
              apoio::carregamento() + MENU + "\nErro: não foi possível ler a entrada.\n" + SAIDA);
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

} // namespace
