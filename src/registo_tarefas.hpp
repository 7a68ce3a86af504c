// registo_tarefas: the list of care tasks, each pending until it is marked done.
//
// It needs the fixed text fields (texto/campos_texto).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

constexpr int MAX_TAREFAS = 200;

struct Tarefa {
    int id;
    char descricao[100];
    int data_prevista;
    int concluida;
};

// Empties the list; the next task gets identifier 1 again. Always 1.
int inicializar_tarefas();

// Appends a pending task. Returns 0 and prints one error when the list is full or the description
// is empty or holds a comma (checked in that order); prints a confirmation on success. A longer
// description is cut to 99 bytes.
int criar_tarefa(const char* descricao, int data_prevista);

// Prints the pending tasks in order of creation. Returns how many were listed.
int listar_tarefas_pendentes();

// Marks the task with this identifier done. Returns 0 and prints why when no task has it or it
// was done already; prints a confirmation on success.
int concluir_tarefa(int id);

// Copies the task with this identifier into *destino. 0 when there is none: *destino untouched.
int obter_tarefa(int id, Tarefa* destino);

// The number of tasks in the list, done ones included.
int get_total_tarefas();
