// registos_csv: the records of the three tables as the lines of their data files: each record's
// fields, listed once, drive its reading, its writing and the width of its longest line.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "ficheiros/leitura_ficheiros.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "texto/numeros.hpp"

#include <cstddef>
#include <iterator>
#include <numeric>

// The tables that the data files hold.
enum class Tabela { plantas, regas, tarefas };

// The widest number an int field writes: "-2147483648".
constexpr int LARGURA_INTEIRO = 11;

// One field of a record, in the order of the line: an int, or a text of this capacity
// (terminator included), at this offset in the record.
struct Campo {
    size_t deslocamento;
    int capacidade; // 0 for an int
};

// Each record's fields, in line order: the one list that reading, writing and the widths follow.
inline constexpr Campo CAMPOS_PLANTA[] = {
    {offsetof(Planta, id), 0},
    {offsetof(Planta, nome), sizeof(Planta::nome)},
    {offsetof(Planta, especie), sizeof(Planta::especie)},
    {offsetof(Planta, data_plantio), sizeof(Planta::data_plantio)},
    {offsetof(Planta, intervalo_rega), 0},
    {offsetof(Planta, ultima_rega), 0},
};
inline constexpr Campo CAMPOS_REGA[] = {
    {offsetof(Rega, id), 0},
    {offsetof(Rega, id_planta), 0},
    {offsetof(Rega, data), 0},
    {offsetof(Rega, quantidade_ml), 0},
};
inline constexpr Campo CAMPOS_TAREFA[] = {
    {offsetof(Tarefa, id), 0},
    {offsetof(Tarefa, descricao), sizeof(Tarefa::descricao)},
    {offsetof(Tarefa, data_prevista), 0},
    {offsetof(Tarefa, concluida), 0},
};

// The longest line of a record: every field at its widest, the commas and the line feed.
template <size_t N> constexpr int largura_linha(const Campo (&campos)[N]) {
    // N - 1 commas and the line feed, and each field at its widest.
    return std::accumulate(std::begin(campos), std::end(campos), static_cast<int>(N),
                           [](int largura, const Campo& campo) {
                               return largura + (campo.capacidade == 0 ? LARGURA_INTEIRO
                                                                       : campo.capacidade - 1);
                           });
}

constexpr int LINHA_PLANTA = largura_linha(CAMPOS_PLANTA);
constexpr int LINHA_REGA = largura_linha(CAMPOS_REGA);
constexpr int LINHA_TAREFA = largura_linha(CAMPOS_TAREFA);

// The bytes of a whole table of each kind, at most.
constexpr int BYTES_PLANTAS = MAX_PLANTAS * LINHA_PLANTA;
constexpr int BYTES_REGAS = MAX_REGAS * LINHA_REGA;
constexpr int BYTES_TAREFAS = MAX_TAREFAS * LINHA_TAREFA;

// What reading one record gave.
enum class Reposicao {
    aceite,   // read in full, and its registry took it
    recusado, // read in full, and its registry refused it with its own message
    ilegivel, // it could not be read in full: the reading of the file ends there
};

// Empties the table through its registry.
void esvaziar_tabela(Tabela tabela);

// The number of records in the table.
int contar_registos(Tabela tabela);

// Passes over the white space that ends the previous record. False at the end of the bytes.
bool ha_registo(LeitorBlocos* leitor);

// Reads one record of the table, taking its fields in order, and hands it to the registry's own
// operation: a plant to adicionar_planta; a watering to registrar_rega, its stored identifier
// dropped; a task to criar_tarefa, then, when its stored flag is exactly 1, the task just created
// to concluir_tarefa.
Reposicao repor_registo(Tabela tabela, LeitorBlocos* leitor);

// The new bytes of a data file, written into a buffer over the bytes last known of it, so that
// they are compared while they are formatted. The fields are read by the caller, written here.
struct Escrita {
    char* bytes;
    int capacidade;
    int tamanho;    // the bytes formatted so far
    int conhecidos; // the bytes known of the file; -1 when none are
    bool alterada;  // the new bytes differ from the known ones
    bool cheia;     // a line did not fit: nothing after it was written
};

// A writing into bytes, of capacidade bytes, whose first conhecidos (-1: none) are those last
// known of the file.
Escrita abrir_escrita(char* bytes, int capacidade, int conhecidos);

// Formats every record of the table, in table order, one line each by its file's template.
// False when the buffer was too small (escrita->cheia): the bytes are then no whole table.
bool formatar_tabela(Tabela tabela, Escrita* escrita);
