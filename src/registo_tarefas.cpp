// registo_tarefas: the list of care tasks, each pending until it is marked done.
//
// Invariant: the task at position k has identifier k + 1; only its flag ever changes, from 0 to 1.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_tarefas.hpp"

#include "texto/regras_texto.hpp"

#include <cstdio>

namespace {

Tarefa tarefas[MAX_TAREFAS];
int total_tarefas = 0;

// The room for any line printed about a task, held below against the longest of them: the
// fixed words, the description at its widest, and each number with the room juntar_inteiro asks.
constexpr int CAPACIDADE_LINHA = 192;
constexpr int DESCRICAO_MAIS_LONGA = static_cast<int>(sizeof(Tarefa::descricao)) - 1;
constexpr int LINHA_PENDENTE = static_cast<int>(sizeof "ID:  |  (prevista: )\n") - 1 +
                               DESCRICAO_MAIS_LONGA + 2 * ESPACO_JUNTAR_INTEIRO;
constexpr int LINHA_CONCLUIDA =
    static_cast<int>(sizeof "Tarefa \"\" concluída com sucesso!\n") - 1 + DESCRICAO_MAIS_LONGA;
static_assert(CAPACIDADE_LINHA >= LINHA_PENDENTE && CAPACIDADE_LINHA >= LINHA_CONCLUIDA,
              "a task's line must fit its buffer");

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
    // Each line as "ID: %d | %s (prevista: %d)\n", built by hand: this listing is frequent.
    char linha[CAPACIDADE_LINHA];
    for (int i = 0; i < total_tarefas; ++i) {
        const Tarefa& t = tarefas[i];
        if (t.concluida == 0) {
            char* fim = juntar_texto(linha, "ID: ");
            fim = juntar_inteiro(fim, t.id);
            fim = juntar_texto(fim, " | ");
            fim = juntar_texto(fim, t.descricao);
            fim = juntar_texto(fim, " (prevista: ");
            fim = juntar_inteiro(fim, t.data_prevista);
            fim = juntar_texto(fim, ")\n");
            escrever_saida(linha, fim);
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
    // "Tarefa \"%s\" concluída com sucesso!\n": printed for every done task a load replays.
    char linha[CAPACIDADE_LINHA];
    char* fim = juntar_texto(linha, "Tarefa \"");
    fim = juntar_texto(fim, t->descricao);
    fim = juntar_texto(fim, "\" concluída com sucesso!\n");
    escrever_saida(linha, fim);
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
