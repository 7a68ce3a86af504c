// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_regas.hpp"

#include "apoio.hpp"
#include "registo_plantas.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the watering log and its tie to the plant register: recording a watering needs a
// registered plant and also moves that plant's last watering. Both stores outlive a single test,
// so the fixture empties both before each one. The helpers add a plant, record a watering with its
// output captured, and read back the plant's last watering.
class RegistoRegas : public testing::Test {
  protected:
    void SetUp() override {
        inicializar_plantas();
        inicializar_regas();
    }

    static void plantar(int id, int ultima_rega = 100) {
        // A failed ASSERT_EQ leaves only this helper; the calling test goes on.
        ASSERT_EQ(adicionar_planta(id, "Rosa", "Rosa sp", "10/05/2026", 3, ultima_rega), 1);
    }

    static apoio::Capturada regar(int id_planta, int dia, int ml) {
        return apoio::capturar([&] { return registrar_rega(id_planta, dia, ml); });
    }

    static int ultima_rega(int id) {
        Planta p{};
        // ASSERT_EQ needs a function returning void, so this one uses EXPECT_EQ; after a failed
        // lookup the zeroed p is still there to read.
        EXPECT_EQ(obter_planta(id, &p), 1);
        return p.ultima_rega;
    }
};

TEST_F(RegistoRegas, RecordsAWateringAndMovesThePlantsLastWatering) {
    plantar(1);
    EXPECT_EQ(regar(1, 105, 500), apoio::sucesso("Rega registada com sucesso!\n"));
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
    EXPECT_EQ(regar(999, 105, 500), apoio::recusa("Erro: planta com ID 999 não encontrada\n"));
    EXPECT_EQ(get_total_regas(), 0);
}

TEST_F(RegistoRegas, AWateringRefusedForAFullLogLeavesThePlantAsItWas) {
    plantar(1);
    apoio::capturar_saida([] {
        // Fills the log with days 100 to 599, so the last of the 500 waterings has identifier 500
        // and day 599.
        for (int k = 0; k < MAX_REGAS; ++k) {
            ASSERT_EQ(registrar_rega(1, 100 + k, 500), 1);
        }
    });
    Rega r{};
    ASSERT_EQ(obter_rega(500, &r), 1);
    EXPECT_EQ(r.id, 500);
    EXPECT_EQ(r.data, 599);
    EXPECT_EQ(regar(1, 200, 500), apoio::recusa("Erro: limite máximo de regas atingido (500)\n"));
    // Had the refused watering touched the plant, this would be 200.
    EXPECT_EQ(ultima_rega(1), 599);
}

TEST_F(RegistoRegas, StoresEarlierDaysAndAnyAmountAsGiven) {
    plantar(1, 100);
    // Day 90 lies before the plant's 100, yet it becomes the last watering: the latest record
    // wins, not the latest day.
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
    // Plant 2's watering sits between the two of plant 1, so the listing has to skip it and go on.
    regar(2, 102, 200);
    regar(1, 103, 300);
    EXPECT_EQ(apoio::capturar([] { return listar_regas_por_planta(1); }),
              (apoio::Capturada{"\n===== HISTÓRICO DE REGAS (Planta ID: 1) =====\n"
                                "Data: 101 | Água: 100 ml\n"
                                "Data: 103 | Água: 300 ml\n",
                                2}));
}

TEST_F(RegistoRegas, ListingAPlantWithoutWateringsSaysSo) {
    plantar(1);
    // Plant 1 is registered and 77 is not; the listing treats both alike, with no error for the
    // unknown one.
    for (const int id : {1, 77}) {
        EXPECT_EQ(apoio::capturar([&] { return listar_regas_por_planta(id); }),
                  (apoio::Capturada{"\n===== HISTÓRICO DE REGAS (Planta ID: " + std::to_string(id) +
                                        ") =====\nNenhuma rega registada para esta planta.\n",
                                    0}));
    }
}

} // namespace
