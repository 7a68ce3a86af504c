// Arbitrary bytes as the three data files: load, save, load again. The first load must give the
// tables that the records read straight from the bytes give; the second must read every saved
// file to its end, refuse nothing, and give back the same tables; saving once more must write the
// same bytes.
//
// Input: the plants file, a 0x1E byte, the waterings file, a 0x1E byte, the tasks file. A file
// whose part is missing (fewer separators) is absent.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio_fuzz.hpp"
#include "ficheiros_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "tabelas.hpp"

#include <cstdint>
#include <string>

namespace {

std::string ficheiros_guardados() {
    std::string bytes;
    for (const char* caminho : apoio_fuzz::FICHEIROS) {
        bytes += apoio_fuzz::ler(caminho);
        bytes += "\n--\n";
    }
    return bytes;
}

// The tables that the parts give when their records are read from memory, as loading reads them
// from the files.
std::string tabelas_das_partes(const apoio_fuzz::Parte* partes) {
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
    for (int i = 0; i < 3; ++i) {
        if (partes[i].bytes == nullptr) {
            continue;
        }
        repor_de_memoria(i, reinterpret_cast<const char*>(partes[i].bytes), partes[i].tamanho);
    }
    return descrever_tabelas();
}

void guardar() {
    if (guardar_dados() != 1) {
        apoio_fuzz::falhar("saving into a data directory succeeds", "");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    apoio_fuzz::preparar_pasta();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    apoio_fuzz::Parte partes[3];
    apoio_fuzz::dividir(dados, tamanho, partes, 3);
    apoio_fuzz::escrever_ficheiros(partes);
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
    if (carregar_dados() != 1) {
        apoio_fuzz::esvaziar_pasta_dados();
        return 0;
    }
    const std::string carregadas = descrever_tabelas();
    if (tabelas_das_partes(partes) != carregadas) {
        apoio_fuzz::falhar("reading the records from memory gives the tables the load gave",
                           carregadas);
    }
    guardar();
    const std::string guardados = ficheiros_guardados();
    apoio_fuzz::remover_copias(apoio_fuzz::verificar_pasta(true));
    apoio_fuzz::carregar_por_inteiro();
    guardar();
    if (ficheiros_guardados() != guardados) {
        apoio_fuzz::falhar("saving the reloaded tables writes the same bytes", guardados);
    }
    return 0;
}
