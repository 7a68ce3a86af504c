// registo_tarefas: the list of care tasks, each pending until it is marked done.
//
// Invariant: the task at position k has identifier k + 1; only its flag ever changes, from 0 to 1.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_tarefas.hpp"

#include "texto/campos_texto.hpp"

#include <cstdio>

namespace {

Tarefa tarefas[MAX_TAREFAS];
int total_tarefas = 0;

} // namespace

int inicializar_tarefas() {
    // Positions past the count are never handed out: nothing needs clearing.
    total_tarefas = 0;
    return 1;
}

int criar_tarefa(const char* descricao, int data_prevista) {
    if (total_tarefas >= MAX_TAREFAS) {
        printf("Erro: limite máximo de tarefas atingido (%d)\n", MAX_TAREFAS);
        return 0;
    }
    if (!texto_gravavel(descricao)) {
        puts("Erro: a descrição não pode estar vazia nem conter vírgulas");
        return 0;
    }
    Tarefa* const t = &tarefas[total_tarefas];
    t->id = total_tarefas + 1;
    copiar_texto(t->descricao, sizeof t->descricao, descricao);
    t->data_prevista = data_prevista;
    t->concluida = 0;
    ++total_tarefas;
    puts("Tarefa criada com sucesso!");
    return 1;
}

int listar_tarefas_pendentes() {
    puts("\n===== TAREFAS PENDENTES =====");
    int pendentes = 0;
    for (int i = 0; i < total_tarefas; ++i) {
        const Tarefa& t = tarefas[i];
        if (t.concluida == 0) {
            printf("ID: %d | %s (prevista: %d)\n", t.id, t.descricao, t.data_prevista);
            ++pendentes;
        }
    }
    if (pendentes == 0) {
        puts("Nenhuma tarefa pendente.");
    }
    return pendentes;
}

int concluir_tarefa(int id) {
    if (id < 1 || id > total_tarefas) {
        printf("Erro: tarefa com ID %d não encontrada\n", id);
        return 0;
    }
    Tarefa* const t = &tarefas[id - 1];
    if (t->concluida == 1) {
        puts("Tarefa já estava concluída.");
        return 0;
    }
    t->concluida = 1;
    printf("Tarefa \"%s\" concluída com sucesso!\n", t->descricao);
    return 1;
}

int obter_tarefa(int id, Tarefa* destino) {
    if (id < 1 || id > total_tarefas) {
        return 0;
    }
    *destino = tarefas[id - 1];
    return 1;
}

int get_total_tarefas() {
    return total_tarefas;
}
