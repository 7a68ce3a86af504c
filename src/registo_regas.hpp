// registo_regas: the log of waterings, in the order in which they were recorded.
//
// It needs the plant registry: a watering names a plant, and moves its last-watering day.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

constexpr int MAX_REGAS = 500;

struct Rega {
    int id;
    int id_planta;
    int data;
    int quantidade_ml;
};

// Empties the log; the next watering gets identifier 1 again. Always 1.
int inicializar_regas();

// Appends a watering of a registered plant and makes its day the plant's last watering. Returns 0
// and prints one error when the log is full or no plant has the identifier (checked in that
// order); prints a confirmation on success.
int registrar_rega(int id_planta, int data, int quantidade_ml);

// Prints the waterings of one plant in the order recorded. Returns how many were listed. Of the
// design's interface only: no menu option reaches it.
int listar_regas_por_planta(int id_planta);

// Copies the watering with this identifier into *destino. 0 when there is none: *destino
// untouched.
int obter_rega(int id, Rega* destino);

// The number of waterings in the log.
int get_total_regas();
