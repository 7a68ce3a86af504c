// registo_plantas: the plant registry: the table of plants, its listing, its report of the plants
// due for water.
//
// It needs the fixed text fields (texto/campos_texto).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

constexpr int MAX_PLANTAS = 100;

struct Planta {
    int id;
    char nome[50];
    char especie[50];
    char data_plantio[11];
    int intervalo_rega;
    int ultima_rega;
};

// Empties the table. Always 1.
int inicializar_plantas();

// Appends a plant. Returns 0 and prints one error when the table is full, the identifier is
// taken, or a text is empty or holds a comma (checked in that order); prints nothing on success.
// Texts longer than their field are cut to it.
int adicionar_planta(int id, const char* nome, const char* especie, const char* data_plantio,
                     int intervalo_rega, int ultima_rega);

// Copies the plant with this identifier into *destino. 0 when there is none: *destino untouched.
// Of the design's interface only: no part of the program calls it.
int obter_planta(int id, Planta* destino);

// Copies the plant at this position of the table (0 is the first added) into *destino. 0 when
// the position is not in use: *destino untouched.
int obter_planta_na_posicao(int posicao, Planta* destino);

// Prints every plant in order of addition. Returns how many were listed.
int listar_plantas();

// Prints the plants whose interval has run out by this day. Returns how many were reported.
int verificar_necessidade_rega(int dia);

// Sets the last-watering day of the plant with this identifier. 0 when there is none.
int atualizar_ultima_rega(int id, int dia);

// The number of plants in the table.
int get_total_plantas();
