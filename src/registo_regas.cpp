// registo_regas: the log of waterings, in the order in which they were recorded.
//
// Invariant: the watering at position k has identifier k + 1; a watering is never changed.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_regas.hpp"

#include "registo_plantas.hpp"

#include <cstdio>

namespace {

Rega regas[MAX_REGAS];
int total_regas = 0;

} // namespace

int inicializar_regas() {
    // Positions past the count are never handed out: nothing needs clearing.
    total_regas = 0;
    return 1;
}

int registrar_rega(int id_planta, int data, int quantidade_ml) {
    if (total_regas >= MAX_REGAS) {
        printf("Erro: limite máximo de regas atingido (%d)\n", MAX_REGAS);
        return 0;
    }
    // One search both finds the plant and moves its last watering: a load replays hundreds.
    if (atualizar_ultima_rega(id_planta, data) == 0) {
        printf("Erro: planta com ID %d não encontrada\n", id_planta);
        return 0;
    }
    regas[total_regas] = Rega{total_regas + 1, id_planta, data, quantidade_ml};
    ++total_regas;
    puts("Rega registada com sucesso!");
    return 1;
}

int listar_regas_por_planta(int id_planta) {
    printf("\n===== HISTÓRICO DE REGAS (Planta ID: %d) =====\n", id_planta);
    int listadas = 0;
    for (int i = 0; i < total_regas; ++i) {
        if (regas[i].id_planta == id_planta) {
            printf("Data: %d | Água: %d ml\n", regas[i].data, regas[i].quantidade_ml);
            ++listadas;
        }
    }
    if (listadas == 0) {
        puts("Nenhuma rega registada para esta planta.");
    }
    return listadas;
}

int obter_rega(int id, Rega* destino) {
    if (id < 1 || id > total_regas) {
        return 0;
    }
    *destino = regas[id - 1];
    return 1;
}

int get_total_regas() {
    return total_regas;
}
