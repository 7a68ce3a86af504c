// Hostile data files and hostile dialogue together: arbitrary bytes as the three data files and
// as standard input to the real menu loop. The checks are the dialogue target's: the run must end
// with status 0 and no temporary file, and the files it leaves must load in full into the tables
// it ended with. Copies that its load made of refused or unreadable files are allowed.
//
// Input: the plants file, 0x1E, the waterings file, 0x1E, the tasks file, 0x1E, standard input.
// A file whose part is missing is absent; missing standard input is empty.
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
    apoio_fuzz::Parte partes[4];
    apoio_fuzz::dividir(dados, tamanho, partes, 4);
    apoio_fuzz::escrever_ficheiros(partes);
    apoio_fuzz::abrir_entrada(partes[3].bytes != nullptr ? partes[3].bytes : dados,
                              partes[3].tamanho);
    const int estado = executar_hortivante();
    apoio_fuzz::fechar_entrada();
    if (estado != 0) {
        apoio_fuzz::falhar("a run in a writable data directory ends with status 0", "");
    }
    apoio_fuzz::remover_copias(apoio_fuzz::verificar_pasta(true));
    apoio_fuzz::carregar_por_inteiro();
    return 0;
}
