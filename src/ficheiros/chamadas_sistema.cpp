// chamadas_sistema: a system call's answer read one way everywhere: an interruption or a pause
// waited out, only a missing name taken for absence.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/chamadas_sistema.hpp"

#include "consola/sinais_sessao.hpp"

#include <ctime>
#include <unistd.h>

namespace {

constexpr long PAUSA_NS = 1'000'000;

// Whether a signal has stopped the start-up: then a read is not made, and fails as interrupted.
bool arranque_parado() {
    if (!arranque_interrompido()) {
        return false;
    }
    errno = EINTR;
    return true;
}

} // namespace

bool e_ausencia(int erro) {
    return erro == ENOENT || erro == ENOTDIR;
}

void pausar_antes_de_repetir() {
    const int erro = errno;
    const timespec pausa{0, PAUSA_NS};
    nanosleep(&pausa, nullptr);
    errno = erro;
}

ssize_t ler_bloco(int descritor, char* bloco, size_t tamanho) {
    if (arranque_parado()) {
        return -1;
    }
    return sem_pausas([=] { return read(descritor, bloco, tamanho); });
}

ssize_t ler_bloco_em(int descritor, char* bloco, size_t tamanho, off_t deslocamento) {
    if (arranque_parado()) {
        return -1;
    }
    return sem_pausas([=] { return pread(descritor, bloco, tamanho, deslocamento); });
}
