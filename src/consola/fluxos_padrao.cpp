// fluxos_padrao: the standard streams, each through a buffer of the program's own that no
// interrupted call loses a byte of.
//
// Standard input. The signals that end a session are not blocked while the program works. The
// record of one is checked before each answer and each refill, so nothing the input still holds is
// taken after it. The one wait that must not miss a signal, a ppoll once the buffer is empty,
// blocks them from its check of the record until ppoll lets them through. The read after it runs
// with them unblocked, so that one that comes while a read sleeps (or while the terminal keeps a
// background job's read stopped) interrupts it. A read that answers "try again" (an input left
// non-blocking by another program), or that is interrupted otherwise, goes back to the wait: only a
// byte, the end of the input, a failure or a signal ends it.
//
// Standard output. The C library drops what it was writing when a write answers EINTR or EAGAIN.
// Standard output often shares its open file with a terminal's input, which another program may
// leave non-blocking. stdout is therefore a stream of this room's, whose writes wait such answers
// out: they poll for room, then write again. Any other failure (a closed terminal, a reader gone)
// is the stream's error, passed over as a closed standard output always was.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "consola/fluxos_padrao.hpp"

#include "consola/sinais_sessao.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A terminal gives one line a read, a pipe or a file as much as there is room for.
constexpr int CAPACIDADE_ENTRADA = 4096;

char bloco_entrada[CAPACIDADE_ENTRADA];
int posicao = 0; // the next byte to take
int fim = 0;     // the bytes in bloco_entrada
FimEntrada parada = FimEntrada::nenhum;

// The end of the input, or of a wait: a signal that came with it counts first, so that a hung-up
// terminal's end is taken for the signal that came with it.
void parar(FimEntrada motivo) {
    parada = sinal_recebido() != 0 ? FimEntrada::sinal : motivo;
}

// Stops the input once a signal that ends the session has arrived: what is left unread is never
// taken. True when it stopped so.
bool parar_por_sinal() {
    if (sinal_recebido() == 0) {
        return false;
    }
    parada = FimEntrada::sinal;
    posicao = 0;
    fim = 0;
    return true;
}

// Sleeps until descriptor 0 can be read or a signal that ends the session arrives. Answers as
// ppoll does; 0 at once when a signal had come before the wait. What the program wrote is written
// out first: a prompt has no newline, and must be on the screen before the program waits for its
// answer. An answer already in the buffer needs no wait, and its prompt waits with the rest.
int esperar_entrada(pollfd* pedido) {
    fflush(stdout);
    suster_sinais();
    const int resposta = sinal_recebido() != 0 ? 0 : ppoll(pedido, 1, nullptr, mascara_de_espera());
    const int erro = errno;
    soltar_sinais();
    errno = erro;
    return resposta;
}

// Whether an end that a read found is a terminal that hung up, which is a failure, not an end the
// user gave. A hung-up terminal answers the wait with an error and every read after it with an
// end. The wait may also wake at the first sign of the hang-up, the other side closed, before the
// terminal is hung up: it then answers a hang-up alone, and the read an end. A pipe whose writer
// went away answers a hang-up too, but it is no character device.
bool terminal_desligado(const pollfd& pedido) {
    if ((pedido.revents & POLLERR) != 0) {
        return true;
    }
    struct stat estado {};
    return (pedido.revents & POLLHUP) != 0 && fstat(STDIN_FILENO, &estado) == 0 &&
           S_ISCHR(estado.st_mode);
}

// Fills the buffer anew once every byte of it has been taken. False when the input stops.
bool encher_bloco() {
    while (parada == FimEntrada::nenhum && !parar_por_sinal()) {
        pollfd pedido{STDIN_FILENO, POLLIN, 0};
        if (esperar_entrada(&pedido) < 0) {
            if (errno != EINTR) {
                parar(FimEntrada::erro);
            }
            continue;
        }
        if (parar_por_sinal()) {
            return false;
        }
        const ssize_t lidos = read(STDIN_FILENO, bloco_entrada, sizeof bloco_entrada);
        if (lidos > 0) {
            posicao = 0;
            fim = static_cast<int>(lidos);
            return true;
        }
        if (lidos == 0) {
            parar(terminal_desligado(pedido) ? FimEntrada::erro : FimEntrada::fim);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            parar(FimEntrada::erro);
        }
    }
    return false;
}

// The buffer of the stream that stdout becomes.
char bloco_saida[BUFSIZ];

// Until descriptor 1 has room again. False when even the wait fails.
bool esperar_espaco() {
    pollfd saida{STDOUT_FILENO, POLLOUT, 0};
    int prontos = -1;
    do {
        prontos = poll(&saida, 1, -1);
    } while (prontos < 0 && errno == EINTR);
    return prontos >= 0;
}

// Whether a write that failed may be made again: it was interrupted, or the output has room
// again after a pause.
bool repetir_escrita() {
    return errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && esperar_espaco());
}

// The stream's write: every byte, or 0 when the output fails (as the C library asks of it).
ssize_t escrever_tudo(void* /*cookie*/, const char* bytes, size_t tamanho) {
    size_t escritos = 0;
    while (escritos < tamanho) {
        const ssize_t feitos = write(STDOUT_FILENO, bytes + escritos, tamanho - escritos);
        if (feitos > 0) {
            escritos += static_cast<size_t>(feitos);
        } else if (feitos == 0 || !repetir_escrita()) {
            return 0;
        }
    }
    return static_cast<ssize_t>(tamanho);
}

} // namespace

void abrir_saida_padrao() {
    // Once a run: a caller that starts the program again (the fuzz targets) keeps the stream.
    static bool aberta = false;
    if (aberta) {
        return;
    }
    aberta = true;
    const cookie_io_functions_t funcoes{nullptr, escrever_tudo, nullptr, nullptr};
    FILE* const fluxo = fopencookie(nullptr, "w", funcoes);
    if (fluxo == nullptr) {
        return;
    }
    setvbuf(fluxo, bloco_saida, isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF, sizeof bloco_saida);
    stdout = fluxo;
}

void abrir_entrada_padrao() {
    posicao = 0;
    fim = 0;
    parada = FimEntrada::nenhum;
}

void comecar_resposta() {
    if (parada == FimEntrada::nenhum) {
        parar_por_sinal();
    }
}

int tomar_da_entrada() {
    if (posicao == fim && !encher_bloco()) {
        return EOF;
    }
    return static_cast<unsigned char>(bloco_entrada[posicao++]);
}

void devolver_a_entrada(int c) {
    if (c != EOF) {
        --posicao;
    }
}

int ler_linha_da_entrada(char* destino, int largura) {
    int copiados = 0;
    while (copiados < largura && (posicao < fim || encher_bloco())) {
        const int janela = fim - posicao < largura - copiados ? fim - posicao : largura - copiados;
        const char* const inicio = bloco_entrada + posicao;
        const void* const quebra = memchr(inicio, '\n', static_cast<size_t>(janela));
        const int tamanho = quebra != nullptr
                                ? static_cast<int>(static_cast<const char*>(quebra) - inicio) + 1
                                : janela;
        memcpy(destino + copiados, inicio, static_cast<size_t>(tamanho));
        posicao += tamanho;
        copiados += tamanho;
        if (quebra != nullptr) {
            break;
        }
    }
    return copiados;
}

void descartar_linha_da_entrada() {
    while (posicao < fim || encher_bloco()) {
        const void* const quebra =
            memchr(bloco_entrada + posicao, '\n', static_cast<size_t>(fim - posicao));
        if (quebra != nullptr) {
            posicao = static_cast<int>(static_cast<const char*>(quebra) - bloco_entrada) + 1;
            return;
        }
        posicao = fim;
    }
}

FimEntrada como_parou_entrada() {
    return parada;
}
