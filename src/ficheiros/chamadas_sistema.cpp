// chamadas_sistema: system calls made again when an interruption or a pause cut them short, and
// the one rule of absence.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/chamadas_sistema.hpp"

#include <ctime>

namespace {

constexpr long PAUSA_NS = 1'000'000;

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
