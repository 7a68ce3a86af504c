// Test support: the three tables as text, to compare whole states.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "tabelas.hpp"

#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

std::string descrever_tabelas() {
    std::string texto;
    Planta p{};
    for (int i = 0; obter_planta_na_posicao(i, &p) != 0; ++i) {
        texto += "planta " + std::to_string(p.id) + "|" + p.nome + "|" + p.especie + "|" +
                 p.data_plantio + "|" + std::to_string(p.intervalo_rega) + "|" +
                 std::to_string(p.ultima_rega) + "\n";
    }
    Rega r{};
    for (int id = 1; obter_rega(id, &r) != 0; ++id) {
        texto += "rega " + std::to_string(r.id) + "|" + std::to_string(r.id_planta) + "|" +
                 std::to_string(r.data) + "|" + std::to_string(r.quantidade_ml) + "\n";
    }
    Tarefa t{};
    for (int id = 1; obter_tarefa(id, &t) != 0; ++id) {
        texto += "tarefa " + std::to_string(t.id) + "|" + t.descricao + "|" +
                 std::to_string(t.data_prevista) + "|" + std::to_string(t.concluida) + "\n";
    }
    return texto;
}
