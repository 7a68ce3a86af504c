// Test support: the program driven through a dialogue, each answer typed only once its prompt is
// on the screen, at a pseudo-terminal or through pipes.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "sessao.hpp"

#include "apoio.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts the program in a forked child and lets one thread of the test alternate between reading
// its output and typing at it. Both openers fill a Sessao, whose ecra gathers all output while
// visto marks how far the test has matched it. esperar moves visto past each expected text, and
// responder and conversar write only after that. A piped session ends through acabar, which keeps
// reading after closing the writing end and so needs two separate descriptors. The helpers under
// /proc tell when the child has taken its input and sleeps for more.
[[noreturn]] void iniciar_programa(const std::string& pasta) {
    apoio::iniciar_no_filho(pasta, {apoio::programa()});
}

// Whether a line of /proc/PID/syscall ("number first-argument ...", or "running") is a sleep in
// a wait for input: a read of descriptor 0, or a poll or select.
bool e_espera_de_entrada(const std::string& linha) {
    std::istringstream campos(linha);
    long numero = -1;
    std::string primeiro;
    // The word "running" is no number, so the extraction fails and a process that is not in a
    // system call counts as not waiting.
    if (!(campos >> numero >> primeiro)) {
        return false;
    }
    if (numero == SYS_read) {
        // The kernel prints the arguments in hexadecimal, so descriptor 0 reads as "0x0". For the
        // poll and select calls below, the descriptors watched are not examined.
        return primeiro == "0x0";
    }
    const long esperas[] = {
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
        SYS_ppoll, SYS_pselect6};
    return std::any_of(std::begin(esperas), std::end(esperas),
                       [numero](long espera) { return numero == espera; });
}

// Whether nothing written at escrita is left for the reader (a pipe's write end; -1: nothing to
// watch).
bool tudo_lido(int escrita) {
    int por_ler = 0;
    // A failed ioctl counts as bytes still unread, so the caller goes on waiting instead of
    // passing on a guess.
    return escrita < 0 || (ioctl(escrita, FIONREAD, &por_ler) == 0 && por_ler == 0);
}

} // namespace

Sessao abrir_terminal(const std::string& pasta, const std::function<void()>& preparar) {
    Sessao sessao;
    int mestre = -1;
    // Output still buffered in stdio would be copied into the child by the fork and could then be
    // printed twice.
    fflush(nullptr);
    sessao.filho = forkpty(&mestre, nullptr, nullptr, nullptr);
    if (sessao.filho == 0) {
        if (preparar) {
            preparar();
        }
        iniciar_programa(pasta);
    }
    sessao.leitura = mestre;
    sessao.escrita = mestre;
    return sessao;
}

Sessao abrir_com_tubos(const std::string& pasta, const std::function<void()>& preparar) {
    Sessao sessao;
    int entrada[2];
    int saida[2];
    if (pipe(entrada) != 0 || pipe(saida) != 0) {
        return sessao;
    }
    fflush(nullptr);
    sessao.filho = fork();
    if (sessao.filho == 0) {
        dup2(entrada[0], STDIN_FILENO);
        dup2(saida[1], STDOUT_FILENO);
        // The child must drop its own copy of the input's write end, or it would never see the end
        // of its input when the test closes the other.
        for (const int descritor : {entrada[0], entrada[1], saida[0], saida[1]}) {
            close(descritor);
        }
        if (preparar) {
            preparar();
        }
        iniciar_programa(pasta);
    }
    close(entrada[0]);
    // While the parent held this write end, reading the program's output would never reach its
    // end, even after the program had exited.
    close(saida[1]);
    sessao.leitura = saida[0];
    sessao.escrita = entrada[1];
    return sessao;
}

LigacaoLocal ligar_localmente() {
    LigacaoLocal ligacao;
    const int ouvinte = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    auto* const geral = reinterpret_cast<sockaddr*>(&endereco);
    // The port is left at zero, so bind picks a free one and getsockname writes it into endereco
    // for the connect below.
    if (ouvinte >= 0 && bind(ouvinte, geral, sizeof endereco) == 0 && listen(ouvinte, 1) == 0 &&
        getsockname(ouvinte, geral, &tamanho) == 0) {
        ligacao.teste = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The listening queue lets connect complete before accept4 is called, so one thread can
        // make both ends.
        if (ligacao.teste >= 0 && connect(ligacao.teste, geral, sizeof endereco) == 0) {
            ligacao.programa = accept4(ouvinte, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }
    if (ouvinte >= 0) {
        close(ouvinte);
    }
    if (ligacao.programa < 0 && ligacao.teste >= 0) {
        close(ligacao.teste);
        ligacao.teste = -1;
    }
    return ligacao;
}

void fechar(Sessao* sessao) {
    close(sessao->escrita);
    // At a terminal both fields hold one descriptor, which must be closed once.
    if (sessao->leitura != sessao->escrita) {
        close(sessao->leitura);
    }
}

bool esperar(Sessao* sessao, const std::string& texto) {
    size_t desde = sessao->visto;
    for (;;) {
        const size_t posicao = sessao->ecra.find(texto, desde);
        if (posicao != std::string::npos) {
            sessao->visto = posicao + texto.size();
            return true;
        }
        // Only what comes next can complete it: a screen of megabytes is searched once.
        const size_t total = sessao->ecra.size();
        // Keeps just enough of the tail for a text split between two reads: with 100 bytes on the
        // screen and a text of 7, the search resumes at 94. It never goes back before visto, so
        // text already matched cannot match again.
        desde = std::max(sessao->visto, total < texto.size() ? 0 : total + 1 - texto.size());
        pollfd pedido{sessao->leitura, POLLIN, 0};
        // The ten seconds apply to each silence, not to the whole wait: any output starts them
        // again.
        if (poll(&pedido, 1, 10000) <= 0) {
            return false;
        }
        static char bloco[65536];
        const ssize_t lidos = read(sessao->leitura, bloco, sizeof bloco);
        // A pipe whose writers are gone gives 0, while a Linux pseudo-terminal gives an error once
        // its other side is closed; both mean the end here.
        if (lidos <= 0) {
            return false;
        }
        sessao->ecra.append(bloco, static_cast<size_t>(lidos));
    }
}

void esperar_pelo_fim(Sessao* sessao) {
    static char bloco[65536];
    pollfd pedido{sessao->leitura, POLLIN, 0};
    ssize_t lidos = 0;
    while (poll(&pedido, 1, 10000) > 0 &&
           (lidos = read(sessao->leitura, bloco, sizeof bloco)) > 0) {
        sessao->ecra.append(bloco, static_cast<size_t>(lidos));
    }
}

std::string sem_retornos(const std::string& ecra) {
    std::string texto;
    for (size_t i = 0; i < ecra.size(); ++i) {
        // Only a carriage return directly before a line feed is dropped, so "\r\r\n" becomes
        // "\r\n" and a lone one stays.
        if (ecra[i] != '\r' || i + 1 == ecra.size() || ecra[i + 1] != '\n') {
            texto.push_back(ecra[i]);
        }
    }
    return texto;
}

long long bytes_lidos(pid_t processo) {
    const std::string io = apoio::ler_ficheiro("/proc/" + std::to_string(processo) + "/io");
    const size_t campo = io.find("rchar: ");
    return campo == std::string::npos ? -1 : std::stoll(io.substr(campo + 7));
}

bool esperar_leitura_da_entrada(pid_t processo, long long lidos, int escrita) {
    const std::string caminho = "/proc/" + std::to_string(processo) + "/syscall";
    // Ten thousand turns with a pause of one millisecond make the ten seconds, plus the time of
    // the checks. An unknown byte count, -1, is below any positive lidos and just uses up turns.
    for (int vez = 0; vez < 10000; ++vez) {
        // What it was given taken first, then the wait: a wait seen after that is one for more.
        if (tudo_lido(escrita) && (lidos <= 0 || bytes_lidos(processo) >= lidos)) {
            const std::string chamada = apoio::ler_ficheiro(caminho);
            // Unreadable: not a state that passes.
            if (chamada.empty()) {
                return false;
            }
            if (e_espera_de_entrada(chamada)) {
                return true;
            }
        }
        const timespec pausa{0, 1'000'000};
        nanosleep(&pausa, nullptr);
    }
    return false;
}

void responder(Sessao* sessao, const std::string& pergunta, const std::string& resposta) {
    ASSERT_TRUE(esperar(sessao, pergunta)) << "no prompt \"" << pergunta << "\":\n" << sessao->ecra;
    pollfd pedido{sessao->leitura, POLLIN, 0};
    // A result of 0 means 100 ms of silence; more output, or the program closing its side, makes
    // poll return sooner and fails the check.
    EXPECT_EQ(poll(&pedido, 1, 100), 0) << "output after \"" << pergunta << "\"";
    EXPECT_EQ(sessao->visto, sessao->ecra.size());
    const std::string linha = resposta + "\n";
    ASSERT_EQ(write(sessao->escrita, linha.data(), linha.size()),
              static_cast<ssize_t>(linha.size()));
}

apoio::Execucao conversar(const std::string& pasta, const std::vector<Vez>& vezes,
                          const std::function<void()>& preparar) {
    Sessao sessao = abrir_com_tubos(pasta, preparar);
    if (sessao.filho <= 0) {
        ADD_FAILURE() << "the program could not be started";
        return apoio::Execucao{"", "", -1};
    }
    for (const Vez& vez : vezes) {
        if (!esperar(&sessao, vez.texto)) {
            ADD_FAILURE() << "never shown: \"" << vez.texto << "\"\n" << sessao.ecra;
            // Leaves the loop rather than the function, so the child is still reaped by acabar and
            // its output returned.
            break;
        }
        if (vez.agir) {
            vez.agir();
        }
        // The answers go out exactly as given, so each needs its own newline, unlike in responder.
        EXPECT_EQ(write(sessao.escrita, vez.respostas.data(), vez.respostas.size()),
                  static_cast<ssize_t>(vez.respostas.size()));
    }
    return acabar(&sessao);
}

apoio::Execucao acabar(Sessao* sessao) {
    close(sessao->escrita);
    sessao->escrita = -1;
    // Drained before waitpid, since a program blocked on a full pipe would never exit.
    esperar_pelo_fim(sessao);
    close(sessao->leitura);
    int estado = 0;
    waitpid(sessao->filho, &estado, 0);
    return apoio::Execucao{sessao->ecra, "", apoio::estado_de_saida(estado)};
}
