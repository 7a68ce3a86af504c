// The properties that the three registries share, as one table: a full table refuses the next
// record before anything else, a lookup that finds nothing leaves the caller's record as it was,
// and emptying forgets every record.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Room for a record of any of the three registries.
union Qualquer {
    Planta planta;
    Rega rega;
    Tarefa tarefa;
};

// A registry as the shared properties see it. Each record is told apart by its mark: the
// identifier of a plant, the day of a watering (all of plant 1) or of a task.
struct Registo {
    const char* nome;
    int capacidade;
    const char* aceite; // what a record added prints
    const char* cheio;  // what a record added to a full table prints
    void (*preparar)(); // empty tables; for waterings, plant 1 registered
    int (*esvaziar)();
    int (*total)();
    int (*acrescentar)(int marca);
    std::vector<int (*)()> tambem_recusados; // each adds a record refused with room to spare
    int (*procurar)(int id, Qualquer* registo);
    int (*marca)(const Qualquer& registo);
    bool identificador_escolhido; // a plant's is chosen, not numbered from 1
};

void PrintTo(const Registo& registo, std::ostream* saida) {
    *saida << registo.nome;
}

using Bytes = std::array<unsigned char, sizeof(Qualquer)>;

Bytes bytes_de(const Qualquer& registo) {
    Bytes bytes{};
    std::memcpy(bytes.data(), &registo, sizeof registo);
    return bytes;
}

class CadaRegisto : public testing::TestWithParam<Registo> {
  protected:
    void SetUp() override {
        apoio::capturar_saida(GetParam().preparar);
    }

    static apoio::Capturada acrescentar(int marca) {
        return apoio::capturar([&] { return GetParam().acrescentar(marca); });
    }

    static void encher() {
        apoio::capturar_saida([] {
            for (int marca = 1; marca <= GetParam().capacidade; ++marca) {
                ASSERT_EQ(GetParam().acrescentar(marca), 1) << marca;
            }
        });
    }
};

TEST_P(CadaRegisto, HoldsItsCapacityAndRefusesTheNext) {
    const Registo& registo = GetParam();
    encher();
    Qualquer ultimo{};
    ASSERT_EQ(registo.procurar(registo.capacidade, &ultimo), 1);
    EXPECT_EQ(registo.marca(ultimo), registo.capacidade);
    EXPECT_EQ(acrescentar(registo.capacidade + 1), apoio::recusa(registo.cheio));
    EXPECT_EQ(registo.total(), registo.capacidade);
}

TEST_P(CadaRegisto, AFullTableReportsTheLimitBeforeAnyOtherRefusal) {
    encher();
    for (int (*const recusado)() : GetParam().tambem_recusados) {
        EXPECT_EQ(apoio::capturar(recusado).saida, GetParam().cheio);
    }
}

TEST_P(CadaRegisto, LookupOutsideTheTableLeavesTheRecordUntouched) {
    const Registo& registo = GetParam();
    acrescentar(1);
    for (const int id : {0, -1, 2, 999}) {
        Qualquer encontrado;
        std::memset(&encontrado, 0xA5, sizeof encontrado);
        const Bytes antes = bytes_de(encontrado);
        EXPECT_EQ(registo.procurar(id, &encontrado), 0) << id;
        EXPECT_EQ(bytes_de(encontrado), antes) << id;
    }
}

// Waterings and tasks are numbered from 1 again; a plant's identifier may be taken again.
TEST_P(CadaRegisto, EmptyingForgetsEveryRecord) {
    const Registo& registo = GetParam();
    acrescentar(1);
    acrescentar(2);
    EXPECT_EQ(registo.esvaziar(), 1);
    EXPECT_EQ(registo.total(), 0);
    Qualquer encontrado{};
    EXPECT_EQ(registo.procurar(1, &encontrado), 0);
    EXPECT_EQ(registo.procurar(2, &encontrado), 0);
    EXPECT_EQ(acrescentar(2), apoio::sucesso(registo.aceite));
    const int id_novo = registo.identificador_escolhido ? 2 : 1;
    for (const int id : {1, 2}) {
        EXPECT_EQ(registo.procurar(id, &encontrado), id == id_novo ? 1 : 0) << id;
    }
    registo.procurar(id_novo, &encontrado);
    EXPECT_EQ(registo.marca(encontrado), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Registos, CadaRegisto,
    testing::Values(
        Registo{"Plantas",
                MAX_PLANTAS,
                "",
                "Erro: limite máximo de plantas atingido (100)\n",
                [] { inicializar_plantas(); },
                inicializar_plantas,
                get_total_plantas,
                [](int marca) {
                    return adicionar_planta(marca, "Planta", "Especie", "10/05/2026", 3, 100);
                },
                {[] { return adicionar_planta(7, "Rosa", "Especie", "10/05/2026", 3, 100); },
                 [] { return adicionar_planta(101, "", "Especie", "10/05/2026", 3, 100); }},
                [](int id, Qualquer* registo) { return obter_planta(id, &registo->planta); },
                [](const Qualquer& registo) { return registo.planta.id; },
                true},
        Registo{"Regas",
                MAX_REGAS,
                "Rega registada com sucesso!\n",
                "Erro: limite máximo de regas atingido (500)\n",
                [] {
                    inicializar_plantas();
                    adicionar_planta(1, "Rosa", "Rosa sp", "10/05/2026", 3, 100);
                    inicializar_regas();
                },
                inicializar_regas,
                get_total_regas,
                [](int marca) { return registrar_rega(1, marca, 500); },
                {[] { return registrar_rega(999, 200, 500); }},
                [](int id, Qualquer* registo) { return obter_rega(id, &registo->rega); },
                [](const Qualquer& registo) { return registo.rega.data; },
                false},
        Registo{"Tarefas",
                MAX_TAREFAS,
                "Tarefa criada com sucesso!\n",
                "Erro: limite máximo de tarefas atingido (200)\n",
                [] { inicializar_tarefas(); },
                inicializar_tarefas,
                get_total_tarefas,
                [](int marca) { return criar_tarefa("Tarefa", marca); },
                {[] { return criar_tarefa("", 200); }},
                [](int id, Qualquer* registo) { return obter_tarefa(id, &registo->tarefa); },
                [](const Qualquer& registo) { return registo.tarefa.data_prevista; },
                false}),
    [](const testing::TestParamInfo<Registo>& registo) { return std::string(registo.param.nome); });

} // namespace
