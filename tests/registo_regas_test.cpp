// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_regas.hpp"

#include "apoio.hpp"
#include "registo_plantas.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

class RegistoRegas : public testing::Test {
  protected:
    void SetUp() override {
        inicializar_plantas();
        inicializar_regas();
    }

    static void plantar(int id, int ultima_rega = 100) {
        ASSERT_EQ(adicionar_planta(id, "Rosa", "Rosa sp", "10/05/2026", 3, ultima_rega), 1);
    }

    static std::string regar(int id_planta, int dia, int ml, int* resultado = nullptr) {
        int r = -1;
        std::string saida = apoio::capturar_saida([&] { r = registrar_rega(id_planta, dia, ml); });
        if (resultado != nullptr) {
            *resultado = r;
        }
        return saida;
    }

    static int ultima_rega(int id) {
        Planta p{};
        EXPECT_EQ(obter_planta(id, &p), 1);
        return p.ultima_rega;
    }
};

TEST_F(RegistoRegas, RecordsAWateringAndMovesThePlantsLastWatering) {
    plantar(1);
    int resultado = 0;
    EXPECT_EQ(regar(1, 105, 500, &resultado), "Rega registada com sucesso!\n");
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(get_total_regas(), 1);
    Rega r{};
    ASSERT_EQ(obter_rega(1, &r), 1);
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(r.id_planta, 1);
    EXPECT_EQ(r.data, 105);
    EXPECT_EQ(r.quantidade_ml, 500);
    EXPECT_EQ(ultima_rega(1), 105);
}

TEST_F(RegistoRegas, RefusesAPlantThatIsNotRegistered) {
    int resultado = -1;
    EXPECT_EQ(regar(999, 105, 500, &resultado), "Erro: planta com ID 999 não encontrada\n");
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(get_total_regas(), 0);
}

TEST_F(RegistoRegas, HoldsFiveHundredWateringsAndRefusesTheNext) {
    plantar(1);
    apoio::capturar_saida([] {
        for (int k = 0; k < MAX_REGAS; ++k) {
            ASSERT_EQ(registrar_rega(1, 100 + k, 500), 1);
        }
    });
    Rega r{};
    ASSERT_EQ(obter_rega(500, &r), 1);
    EXPECT_EQ(r.id, 500);
    EXPECT_EQ(r.data, 599);
    int resultado = -1;
    EXPECT_EQ(regar(1, 200, 500, &resultado), "Erro: limite máximo de regas atingido (500)\n");
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(get_total_regas(), 500);
    EXPECT_EQ(ultima_rega(1), 599);
    EXPECT_EQ(regar(999, 200, 500), "Erro: limite máximo de regas atingido (500)\n");
}

TEST_F(RegistoRegas, StoresEarlierDaysAndAnyAmountAsGiven) {
    plantar(1, 100);
    regar(1, 90, 0);
    EXPECT_EQ(ultima_rega(1), 90);
    regar(1, 90, -250);
    Rega r{};
    ASSERT_EQ(obter_rega(2, &r), 1);
    EXPECT_EQ(r.quantidade_ml, -250);
    EXPECT_EQ(get_total_regas(), 2);
}

TEST_F(RegistoRegas, ListsOnlyTheChosenPlantsWateringsInOrder) {
    plantar(1);
    plantar(2);
    regar(1, 101, 100);
    regar(2, 102, 200);
    regar(1, 103, 300);
    int listadas = -1;
    EXPECT_EQ(apoio::capturar_saida([&] { listadas = listar_regas_por_planta(1); }),
              "\n===== HISTÓRICO DE REGAS (Planta ID: 1) =====\n"
              "Data: 101 | Água: 100 ml\n"
              "Data: 103 | Água: 300 ml\n");
    EXPECT_EQ(listadas, 2);
}

TEST_F(RegistoRegas, ListingAPlantWithoutWateringsSaysSo) {
    plantar(1);
    for (const int id : {1, 77}) {
        int listadas = -1;
        EXPECT_EQ(apoio::capturar_saida([&] { listadas = listar_regas_por_planta(id); }),
                  "\n===== HISTÓRICO DE REGAS (Planta ID: " + std::to_string(id) +
                      ") =====\nNenhuma rega registada para esta planta.\n");
        EXPECT_EQ(listadas, 0);
    }
}

TEST_F(RegistoRegas, LookupOutsideTheLogLeavesTheRecordUntouched) {
    plantar(1);
    regar(1, 101, 100);
    for (const int id : {0, -1, 2}) {
        Rega r{-9, -9, -9, -9};
        EXPECT_EQ(obter_rega(id, &r), 0) << id;
        EXPECT_EQ(r.id, -9);
        EXPECT_EQ(r.quantidade_ml, -9);
    }
}

TEST_F(RegistoRegas, NumberingStartsAgainAfterEmptying) {
    plantar(1);
    regar(1, 101, 100);
    regar(1, 102, 100);
    EXPECT_EQ(inicializar_regas(), 1);
    EXPECT_EQ(get_total_regas(), 0);
    regar(1, 103, 300);
    Rega r{};
    ASSERT_EQ(obter_rega(1, &r), 1);
    EXPECT_EQ(r.data, 103);
    EXPECT_EQ(obter_rega(2, &r), 0);
}

} // namespace
