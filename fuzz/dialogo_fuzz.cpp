// Arbitrary bytes as standard input to the real menu loop, starting each time from the tests'
// example data set with the Rosa due for water. The run must end (the input always ends), leave
// through the end-of-input rule with its data saved, and leave files that load in full into the
// tables it ended with.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio_fuzz.hpp"

#include <cstdint>

// The whole run of the program, which its main calls (src/main.cpp).
int executar_hortivante();

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    apoio_fuzz::preparar_pasta();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    apoio_fuzz::escrever_exemplo("rosa_por_regar");
    apoio_fuzz::abrir_entrada(dados, tamanho);
    const int estado = executar_hortivante();
    apoio_fuzz::fechar_entrada();
    if (estado != 0) {
        apoio_fuzz::falhar("a run in a writable data directory ends with status 0", "");
    }
    // No temporary file left by the run, no copy made by the reload.
    apoio_fuzz::carregar_por_inteiro();
    return 0;
}
