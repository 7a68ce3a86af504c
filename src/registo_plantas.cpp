// registo_plantas: the plant registry: the table of plants, its listing, its report of the plants
// due for water.
//
// Invariant: positions 0 to total_plantas - 1 hold the plants in order of addition, no two with
// the same identifier; a plant, once added, changes only in its last-watering day.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_plantas.hpp"

#include "texto/campos_texto.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

Planta plantas[MAX_PLANTAS];
int total_plantas = 0;
// Where the last search found its plant: the next one starts there. Waterings come in runs of
// one plant, or plant after plant in table order, so that a load's hundreds of them mostly find
// theirs at once. Identifiers are unique: where a search starts changes only its cost.
int ultima_encontrada = 0;

int procurar_entre(int id, int de, int ate) {
    for (int i = de; i < ate; ++i) {
        if (plantas[i].id == id) {
            ultima_encontrada = i;
            return i;
        }
    }
    return -1;
}

int procurar_posicao(int id) {
    const int inicio = ultima_encontrada < total_plantas ? ultima_encontrada : 0;
    const int posicao = procurar_entre(id, inicio, total_plantas);
    return posicao >= 0 ? posicao : procurar_entre(id, 0, inicio);
}

} // namespace

int inicializar_plantas() {
    // Positions past the count are never handed out: nothing needs clearing.
    total_plantas = 0;
    ultima_encontrada = 0;
    return 1;
}

int adicionar_planta(int id, const char* nome, const char* especie, const char* data_plantio,
                     int intervalo_rega, int ultima_rega) {
    if (total_plantas >= MAX_PLANTAS) {
        printf("Erro: limite máximo de plantas atingido (%d)\n", MAX_PLANTAS);
        return 0;
    }
    if (procurar_posicao(id) >= 0) {
        printf("Erro: já existe uma planta com o ID %d\n", id);
        return 0;
    }
    struct TextoVerificado {
        const char* texto;
        const char* erro;
    };
    const TextoVerificado textos[] = {
        {nome, "Erro: o nome não pode estar vazio nem conter vírgulas"},
        {especie, "Erro: a espécie não pode estar vazia nem conter vírgulas"},
        {data_plantio, "Erro: a data de plantio não pode estar vazia nem conter vírgulas"},
    };
    const TextoVerificado* const recusado =
        std::find_if(std::begin(textos), std::end(textos),
                     [](const TextoVerificado& t) { return !texto_gravavel(t.texto); });
    if (recusado != std::end(textos)) {
        puts(recusado->erro);
        return 0;
    }
    Planta* const p = &plantas[total_plantas];
    p->id = id;
    copiar_texto(p->nome, sizeof p->nome, nome);
    copiar_texto(p->especie, sizeof p->especie, especie);
    copiar_texto(p->data_plantio, sizeof p->data_plantio, data_plantio);
    p->intervalo_rega = intervalo_rega;
    p->ultima_rega = ultima_rega;
    ++total_plantas;
    return 1;
}

int obter_planta(int id, Planta* destino) {
    return obter_planta_na_posicao(procurar_posicao(id), destino);
}

int obter_planta_na_posicao(int posicao, Planta* destino) {
    if (posicao < 0 || posicao >= total_plantas) {
        return 0;
    }
    *destino = plantas[posicao];
    return 1;
}

int listar_plantas() {
    if (total_plantas == 0) {
        puts("Nenhuma planta registada.");
        return 0;
    }
    puts("\n===== LISTA DE PLANTAS =====");
    for (int i = 0; i < total_plantas; ++i) {
        const Planta& p = plantas[i];
        printf("ID: %d | Nome: %s | Espécie: %s | Plantio: %s | Rega: %d dias\n", p.id, p.nome,
               p.especie, p.data_plantio, p.intervalo_rega);
    }
    return total_plantas;
}

int verificar_necessidade_rega(int dia) {
    puts("\n===== PLANTAS QUE PRECISAM DE REGA =====");
    int devidas = 0;
    for (int i = 0; i < total_plantas; ++i) {
        const Planta& p = plantas[i];
        // Two day numbers far apart differ by more than an int holds.
        const long long dias_sem_rega = static_cast<long long>(dia) - p.ultima_rega;
        if (dias_sem_rega >= p.intervalo_rega) {
            printf("Planta \"%s\" (ID: %d) precisa de rega! (%lld dias sem rega)\n", p.nome, p.id,
                   dias_sem_rega);
            ++devidas;
        }
    }
    if (devidas == 0) {
        puts("Nenhuma planta precisa de rega no momento.");
    }
    return devidas;
}

int atualizar_ultima_rega(int id, int dia) {
    const int posicao = procurar_posicao(id);
    if (posicao < 0) {
        return 0;
    }
    plantas[posicao].ultima_rega = dia;
    return 1;
}

int get_total_plantas() {
    return total_plantas;
}
