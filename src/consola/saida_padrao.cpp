// saida_padrao: standard output written whole.
//
// The C library drops what it was writing when a write answers EINTR or EAGAIN. Standard output
// often shares its open file with a terminal's input, which another program may leave
// non-blocking: stdout is therefore a stream of this module's, whose writes wait such answers out
// (poll for room, then write again). Any other failure (a closed terminal, a reader gone) is the
// stream's error, passed over as a closed standard output always was.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "consola/saida_padrao.hpp"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

char bloco[BUFSIZ];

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
    setvbuf(fluxo, bloco, isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF, sizeof bloco);
    stdout = fluxo;
}
