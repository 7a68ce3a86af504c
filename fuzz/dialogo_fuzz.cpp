// Arbitrary bytes as standard input to the real menu loop, starting each time from the same small
// data set. The run must end (the input always ends), leave through the end-of-input rule with
// its data saved, and leave files that load in full into the tables it ended with.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio_fuzz.hpp"

#include <cstdint>
#include <cstring>

// The program's entry point, built under this name for the fuzzer (see CMakeLists.txt).
int executar_hortivante();

namespace {

const char* const DADOS_INICIAIS[] = {
    "1,Rosa,Rosa sp,10/05/2026,3,95\n2,Manjericão,Ocimum basilicum,10/05/2026,7,98\n",
    "1,1,96,500\n",
    "1,Regar plantas,15,1\n2,Adubar a roseira,120,0\n",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    apoio_fuzz::preparar_pasta();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    for (int i = 0; i < 3; ++i) {
        apoio_fuzz::escrever(apoio_fuzz::FICHEIROS[i],
                             reinterpret_cast<const uint8_t*>(DADOS_INICIAIS[i]),
                             strlen(DADOS_INICIAIS[i]));
    }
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
