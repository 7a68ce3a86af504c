// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_plantas.hpp"

#include "apoio.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// Checks the plant register through its free functions: adding, looking up by identifier or
// position, listing, reporting the plants due for water and moving a last watering. The register
// is state shared by the whole process, so the fixture empties it before each test, and loops that
// reuse an identifier for an accepted plant empty it again. Printed text is captured together with
// the returned number, so a test can hold both to account at once. Days are plain integers, and a
// plant is due once today minus its last watering reaches its interval.
class RegistoPlantas : public testing::Test {
  protected:
    void SetUp() override {
        inicializar_plantas();
    }

    // Adds a plant: what adicionar_planta printed and returned.
    static apoio::Capturada adicionar(int id, const char* nome, int intervalo, int ultima_rega,
                                      const char* especie = "Especie",
                                      const char* data = "10/05/2026") {
        // The order differs between the two: here the interval and last watering come before the
        // species and date, so that those can have defaults, while adicionar_planta takes them
        // last.
        return apoio::capturar(
            [&] { return adicionar_planta(id, nome, especie, data, intervalo, ultima_rega); });
    }
};

TEST_F(RegistoPlantas, AddsSilentlyAndKeepsAllSixFields) {
    EXPECT_EQ(adicionar(42, "Orquidea", 5, 100, "Orchidaceae"), apoio::sucesso(""));
    EXPECT_EQ(get_total_plantas(), 1);
    Planta p{};
    ASSERT_EQ(obter_planta(42, &p), 1);
    EXPECT_EQ(p.id, 42);
    EXPECT_STREQ(p.nome, "Orquidea");
    EXPECT_STREQ(p.especie, "Orchidaceae");
    EXPECT_STREQ(p.data_plantio, "10/05/2026");
    EXPECT_EQ(p.intervalo_rega, 5);
    EXPECT_EQ(p.ultima_rega, 100);
}

TEST_F(RegistoPlantas, RefusesADuplicateIdentifierAndKeepsTheFirstPlant) {
    adicionar(1, "Rosa", 3, 100);
    // The second plant differs in name and interval, so an overwrite of the first would show in
    // the checks below.
    EXPECT_EQ(adicionar(1, "Margarida", 2, 100, "Leucanthemum"),
              apoio::recusa("Erro: já existe uma planta com o ID 1\n"));
    EXPECT_EQ(get_total_plantas(), 1);
    Planta p{};
    obter_planta(1, &p);
    EXPECT_STREQ(p.nome, "Rosa");
    EXPECT_EQ(p.intervalo_rega, 3);
}

TEST_F(RegistoPlantas, RefusesTextsTheDataFilesCannotHoldInFieldOrder) {
    struct Caso {
        const char* nome;
        const char* especie;
        const char* data;
        const char* erro;
    };
    const char* const erro_nome = "Erro: o nome não pode estar vazio nem conter vírgulas\n";
    const char* const erro_especie = "Erro: a espécie não pode estar vazia nem conter vírgulas\n";
    const char* const erro_data =
        "Erro: a data de plantio não pode estar vazia nem conter vírgulas\n";
    // Rows with several faults fix the order of the checks: three empty texts report the name, and
    // "Rosa,sp" with an empty date reports the species.
    for (const Caso& caso : {
             Caso{"", "Rosa sp", "10/05/2026", erro_nome},
             Caso{"Rosa, a vermelha", "Rosa sp", "10/05/2026", erro_nome},
             Caso{"", "", "", erro_nome},
             Caso{"Rosa", "", "10/05/2026", erro_especie},
             Caso{"Rosa", "Rosa,sp", "", erro_especie},
             Caso{"Rosa", "Rosa sp", "", erro_data},
             Caso{"Rosa", "Rosa sp", "10,05,2026", erro_data},
         }) {
        EXPECT_EQ(adicionar(1, caso.nome, 3, 100, caso.especie, caso.data),
                  apoio::recusa(caso.erro));
        // Checked after every row: a text wrongly accepted would leave identifier 1 taken and turn
        // the later refusals into duplicate errors.
        EXPECT_EQ(get_total_plantas(), 0);
    }
}

TEST_F(RegistoPlantas, ADuplicateIsReportedBeforeABadText) {
    adicionar(1, "Rosa", 3, 100);
    EXPECT_EQ(adicionar(1, "", 3, 100).saida, "Erro: já existe uma planta com o ID 1\n");
}

TEST_F(RegistoPlantas, CutsLongTextsToTheirFields) {
    // Over-long texts are shortened, not refused: 80 letters come back as 49, and the 17
    // characters of the date as its first 10.
    const std::string longo(80, 'n');
    const std::string data_longa = "10/05/2026 e mais";
    adicionar(1, longo.c_str(), 3, 100, longo.c_str(), data_longa.c_str());
    Planta p{};
    ASSERT_EQ(obter_planta(1, &p), 1);
    EXPECT_EQ(std::string(p.nome), std::string(49, 'n'));
    EXPECT_EQ(std::string(p.especie), std::string(49, 'n'));
    EXPECT_STREQ(p.data_plantio, "10/05/2026");
}

TEST_F(RegistoPlantas, GivesPlantsByPositionInOrderOfAddition) {
    adicionar(42, "Primeira", 3, 100);
    adicionar(7, "Segunda", 3, 100);
    Planta p{};
    ASSERT_EQ(obter_planta_na_posicao(0, &p), 1);
    EXPECT_EQ(p.id, 42);
    ASSERT_EQ(obter_planta_na_posicao(1, &p), 1);
    EXPECT_EQ(p.id, 7);
    // A mark that neither failed lookup may overwrite. Position 2 is the first past the end with
    // two plants, and -1 the first before the start.
    p.id = 1234;
    EXPECT_EQ(obter_planta_na_posicao(2, &p), 0);
    EXPECT_EQ(obter_planta_na_posicao(-1, &p), 0);
    EXPECT_EQ(p.id, 1234);
}

TEST_F(RegistoPlantas, ZeroAndNegativeIdentifiersAreLikeAnyOther) {
    adicionar(0, "Zero", 3, 100);
    // An interval of 0 makes this plant due on the very day it was watered: 100 - 100 = 0 reaches
    // 0. "Zero", with an interval of 3, stays out of the report.
    adicionar(-3, "Negativa", 0, 100);
    Planta p{};
    EXPECT_EQ(obter_planta(0, &p), 1);
    EXPECT_EQ(obter_planta(-3, &p), 1);
    EXPECT_STREQ(p.nome, "Negativa");
    EXPECT_EQ(adicionar(-3, "Outra", 3, 100).saida, "Erro: já existe uma planta com o ID -3\n");
    EXPECT_EQ(apoio::capturar([] { return verificar_necessidade_rega(100); }).saida,
              "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
              "Planta \"Negativa\" (ID: -3) precisa de rega! (0 dias sem rega)\n");
}

TEST_F(RegistoPlantas, ListsNothingButOneLineWhenEmpty) {
    EXPECT_EQ(apoio::capturar(listar_plantas),
              (apoio::Capturada{"Nenhuma planta registada.\n", 0}));
}

TEST_F(RegistoPlantas, ListsEveryPlantInOrderOfAddition) {
    // Identifier 2 goes in before 1, so a list sorted by identifier would fail.
    adicionar(2, "Manjericão", 7, 98, "Ocimum basilicum");
    adicionar(1, "Rosa", 3, 95, "Rosa sp");
    EXPECT_EQ(apoio::capturar(listar_plantas),
              (apoio::Capturada{"\n===== LISTA DE PLANTAS =====\n"
                                "ID: 2 | Nome: Manjericão | Espécie: Ocimum basilicum | Plantio: "
                                "10/05/2026 | Rega: 7 dias\n"
                                "ID: 1 | Nome: Rosa | Espécie: Rosa sp | Plantio: 10/05/2026 | "
                                "Rega: 3 dias\n",
                                2}));
}

TEST_F(RegistoPlantas, ReportsOnlyPlantsWhoseIntervalHasRunOut) {
    // On day 100 Rosa has gone 100 - 95 = 5 days against an interval of 3 and is due; Manjericão
    // has gone 2 against 7 and is not. The returned number counts the plants due, not those
    // registered.
    adicionar(1, "Rosa", 3, 95, "Rosa sp");
    adicionar(2, "Manjericão", 7, 98, "Ocimum basilicum");
    EXPECT_EQ(apoio::capturar([] { return verificar_necessidade_rega(100); }),
              (apoio::Capturada{"\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
                                "Planta \"Rosa\" (ID: 1) precisa de rega! (5 dias sem rega)\n",
                                1}));
}

TEST_F(RegistoPlantas, APlantIsDueOnTheDayItsIntervalRunsOut) {
    struct Caso {
        int intervalo;
        int ultima_rega;
        int devidas;
    };
    // On day 100 the days gone are 3, 2, 0, 0, 0 and -1. Reaching the interval is enough (3
    // against 3), a negative interval is always reached by 0 days, and a last watering in the
    // future gives -1, short of 0.
    for (const Caso& caso : {Caso{3, 97, 1}, Caso{3, 98, 0}, Caso{0, 100, 1}, Caso{-2, 100, 1},
                             Caso{1, 100, 0}, Caso{0, 101, 0}}) {
        // Without this the next adicionar would be refused as a duplicate, and the first row's
        // plant would be tested again.
        inicializar_plantas();
        adicionar(1, "Rosa", caso.intervalo, caso.ultima_rega);
        EXPECT_EQ(apoio::capturar([] { return verificar_necessidade_rega(100); }).resultado,
                  caso.devidas)
            << caso.intervalo << " " << caso.ultima_rega;
    }
}

TEST_F(RegistoPlantas, ReportSaysSoWhenNoPlantIsDue) {
    // An empty register and one whose only plant has gone 0 of its 7 days must give the same
    // report.
    for (const bool com_planta : {false, true}) {
        inicializar_plantas();
        if (com_planta) {
            adicionar(1, "Rosa", 7, 100);
        }
        EXPECT_EQ(apoio::capturar([] { return verificar_necessidade_rega(100); }),
                  (apoio::Capturada{"\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
                                    "Nenhuma planta precisa de rega no momento.\n",
                                    0}));
    }
}

TEST_F(RegistoPlantas, DaysWithoutWaterBeyondThe32BitRangeArePrintedExactly) {
    // The lowest int is written as a difference because 2147483648 does not fit in an int. From
    // there to 2147483647 is 4294967295 days, more than a signed 32-bit number holds.
    adicionar(1, "Antiga", 0, -2147483647 - 1);
    EXPECT_EQ(apoio::capturar([] { return verificar_necessidade_rega(2147483647); }).saida,
              "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
              "Planta \"Antiga\" (ID: 1) precisa de rega! (4294967295 dias sem rega)\n");
    // The first plant must go: it holds identifier 1, and on the day used below it would itself be
    // due, with 0 days against an interval of 0.
    inicializar_plantas();
    // In 32 bits this difference would wrap round to 1 and make the plant due.
    adicionar(1, "Futura", 0, 2147483647);
    EXPECT_EQ(apoio::capturar([] { return verificar_necessidade_rega(-2147483647 - 1); }).saida,
              "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
              "Nenhuma planta precisa de rega no momento.\n");
}

TEST_F(RegistoPlantas, UpdatesTheLastWateringOfAKnownPlantOnly) {
    adicionar(1, "Rosa", 3, 100);
    // Both calls run inside one capture, so the empty text checked below shows that neither the
    // unknown identifier nor the successful update prints anything.
    std::string saida = apoio::capturar_saida([] {
        EXPECT_EQ(atualizar_ultima_rega(999, 50), 0);
        EXPECT_EQ(atualizar_ultima_rega(1, 40), 1);
    });
    EXPECT_EQ(saida, "");
    Planta p{};
    obter_planta(1, &p);
    EXPECT_EQ(p.ultima_rega, 40);
    // The update for the unknown 999 must not have added a plant.
    EXPECT_EQ(get_total_plantas(), 1);
}

} // namespace
