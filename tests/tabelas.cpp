// Test support: the three tables copied out and compared, or written as text.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "tabelas.hpp"

#include "ficheiros_dados.hpp"

#include <cstddef>
#include <cstring>

namespace {

// One record read and handed to its registry. False when it could not be read in full.
bool repor_um(int tabela, LeitorBlocos* leitor) {
    // Only the record that tabela picks is filled. 0 is a plant, 1 a watering, and any other
    // number is taken as a task.
    Planta p{};
    Rega r{};
    Tarefa t{};
    switch (tabela) {
    case 0:
        if (!ler_registo(leitor, CAMPOS_PLANTA, &p)) {
            return false;
        }
        // True means the record was read in full. What the registry made of it is not looked at
        // here, so a plant it turns down does not end the caller's loop.
        adicionar_planta(p.id, p.nome, p.especie, p.data_plantio, p.intervalo_rega, p.ultima_rega);
        return true;
    case 1:
        if (!ler_registo(leitor, CAMPOS_REGA, &r)) {
            return false;
        }
        // The id read from the line is not handed on, only the plant's id, the date and the
        // amount.
        registrar_rega(r.id_planta, r.data, r.quantidade_ml);
        return true;
    default:
        if (!ler_registo(leitor, CAMPOS_TAREFA, &t)) {
            return false;
        }
        // A task is created without its done mark, so the mark is set afterwards on the last
        // number, which is the total: with two tasks there, the new one makes three and task 3 is
        // concluded. If none was created, the total would point at an earlier task, hence the
        // check first.
        if (criar_tarefa(t.descricao, t.data_prevista) != 0 && t.concluida == 1) {
            concluir_tarefa(get_total_tarefas());
        }
        return true;
    }
}

// The fields of each record, in the order of its file's line: compared one by one, and written
// joined by "|".
bool iguais(const Planta& a, const Planta& b) {
    return a.id == b.id && strcmp(a.nome, b.nome) == 0 && strcmp(a.especie, b.especie) == 0 &&
           strcmp(a.data_plantio, b.data_plantio) == 0 && a.intervalo_rega == b.intervalo_rega &&
           a.ultima_rega == b.ultima_rega;
}

bool iguais(const Rega& a, const Rega& b) {
    return a.id == b.id && a.id_planta == b.id_planta && a.data == b.data &&
           a.quantidade_ml == b.quantidade_ml;
}

bool iguais(const Tarefa& a, const Tarefa& b) {
    return a.id == b.id && strcmp(a.descricao, b.descricao) == 0 &&
           a.data_prevista == b.data_prevista && a.concluida == b.concluida;
}

std::string descrever(const Planta& p) {
    return "planta " + std::to_string(p.id) + "|" + p.nome + "|" + p.especie + "|" +
           p.data_plantio + "|" + std::to_string(p.intervalo_rega) + "|" +
           std::to_string(p.ultima_rega) + "\n";
}

// Id 2, plant 1, date 100 and 500 ml give "rega 2|1|100|500" and a line end.
std::string descrever(const Rega& r) {
    return "rega " + std::to_string(r.id) + "|" + std::to_string(r.id_planta) + "|" +
           std::to_string(r.data) + "|" + std::to_string(r.quantidade_ml) + "\n";
}

std::string descrever(const Tarefa& t) {
    return "tarefa " + std::to_string(t.id) + "|" + t.descricao + "|" +
           std::to_string(t.data_prevista) + "|" + std::to_string(t.concluida) + "\n";
}

// Both arrays must hold at least total records; a total of 0 counts as equal.
template <typename Registo> bool todos_iguais(const Registo* a, const Registo* b, int total) {
    for (int i = 0; i < total; ++i) {
        if (!iguais(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// Large for a stack frame, and never needed twice at once.
Fotografia descrita;

} // namespace

void fotografar_tabelas(Fotografia* f) {
    f->plantas = 0;
    // The limit is tested before the call, so no record is written past the array. The count grows
    // only after a successful read.
    while (f->plantas < MAX_PLANTAS &&
           obter_planta_na_posicao(f->plantas, &f->planta[f->plantas]) != 0) {
        ++f->plantas;
    }
    f->regas = 0;
    // Plants are asked for by position from 0, waterings and tasks by number from 1: watering 1
    // goes to rega[0].
    while (f->regas < MAX_REGAS && obter_rega(f->regas + 1, &f->rega[f->regas]) != 0) {
        ++f->regas;
    }
    f->tarefas = 0;
    while (f->tarefas < MAX_TAREFAS && obter_tarefa(f->tarefas + 1, &f->tarefa[f->tarefas]) != 0) {
        ++f->tarefas;
    }
}

bool iguais(const Fotografia& a, const Fotografia& b) {
    // The counts come first: once they match, a's totals are valid bounds for b's arrays too.
    return a.plantas == b.plantas && a.regas == b.regas && a.tarefas == b.tarefas &&
           todos_iguais(a.planta, b.planta, a.plantas) && todos_iguais(a.rega, b.rega, a.regas) &&
           todos_iguais(a.tarefa, b.tarefa, a.tarefas);
}

std::string descrever_tabelas() {
    // Each call overwrites the shared snapshot, so two threads must not run this at once.
    fotografar_tabelas(&descrita);
    std::string texto;
    for (int i = 0; i < descrita.plantas; ++i) {
        texto += descrever(descrita.planta[i]);
    }
    for (int i = 0; i < descrita.regas; ++i) {
        texto += descrever(descrita.rega[i]);
    }
    for (int i = 0; i < descrita.tarefas; ++i) {
        texto += descrever(descrita.tarefa[i]);
    }
    return texto;
}

// Records are added to what the tables already hold, as nothing is cleared here. Reading stops at
// the first record that cannot be read in full, without telling the caller, and those before it
// stay. The size must fit an int.
void repor_de_memoria(int tabela, const char* bytes, size_t tamanho) {
    LeitorBlocos leitor(bytes, static_cast<int>(tamanho));
    while (leitor.saltar_espacos() && repor_um(tabela, &leitor)) {
    }
}

int largura_da_linha(int tabela) {
    switch (tabela) {
    case 0:
        return largura_linha(CAMPOS_PLANTA);
    case 1:
        return largura_linha(CAMPOS_REGA);
    default:
        return largura_linha(CAMPOS_TAREFA);
    }
}
