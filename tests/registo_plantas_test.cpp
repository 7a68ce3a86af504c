// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_plantas.hpp"

#include "apoio.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

class RegistoPlantas : public testing::Test {
  protected:
    void SetUp() override {
        inicializar_plantas();
    }

    // Adds a plant and returns what adicionar_planta printed; *resultado gets its result.
    static std::string adicionar(int id, const char* nome, int intervalo, int ultima_rega,
                                 int* resultado = nullptr, const char* especie = "Especie",
                                 const char* data = "10/05/2026") {
        int r = -1;
        std::string saida = apoio::capturar_saida(
            [&] { r = adicionar_planta(id, nome, especie, data, intervalo, ultima_rega); });
        if (resultado != nullptr) {
            *resultado = r;
        }
        return saida;
    }

    static void encher_tabela() {
        for (int id = 1; id <= MAX_PLANTAS; ++id) {
            ASSERT_EQ(adicionar_planta(id, "Planta", "Especie", "10/05/2026", 3, 100), 1);
        }
    }
};

TEST_F(RegistoPlantas, AddsSilentlyAndKeepsAllSixFields) {
    int resultado = 0;
    EXPECT_EQ(adicionar(42, "Orquidea", 5, 100, &resultado, "Orchidaceae"), "");
    EXPECT_EQ(resultado, 1);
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
    int resultado = -1;
    EXPECT_EQ(adicionar(1, "Margarida", 2, 100, &resultado, "Leucanthemum"),
              "Erro: já existe uma planta com o ID 1\n");
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(get_total_plantas(), 1);
    Planta p{};
    obter_planta(1, &p);
    EXPECT_STREQ(p.nome, "Rosa");
    EXPECT_EQ(p.intervalo_rega, 3);
}

TEST_F(RegistoPlantas, HoldsAHundredPlantsAndRefusesTheNext) {
    encher_tabela();
    int resultado = -1;
    EXPECT_EQ(adicionar(101, "Extra", 3, 100, &resultado),
              "Erro: limite máximo de plantas atingido (100)\n");
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(get_total_plantas(), 100);
}

TEST_F(RegistoPlantas, AFullTableReportsTheLimitBeforeAnyOtherRefusal) {
    encher_tabela();
    EXPECT_EQ(adicionar(7, "Rosa", 3, 100), "Erro: limite máximo de plantas atingido (100)\n");
    EXPECT_EQ(adicionar(101, "", 3, 100), "Erro: limite máximo de plantas atingido (100)\n");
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
    for (const Caso& caso : {
             Caso{"", "Rosa sp", "10/05/2026", erro_nome},
             Caso{"Rosa, a vermelha", "Rosa sp", "10/05/2026", erro_nome},
             Caso{"", "", "", erro_nome},
             Caso{"Rosa", "", "10/05/2026", erro_especie},
             Caso{"Rosa", "Rosa,sp", "", erro_especie},
             Caso{"Rosa", "Rosa sp", "", erro_data},
             Caso{"Rosa", "Rosa sp", "10,05,2026", erro_data},
         }) {
        int resultado = -1;
        EXPECT_EQ(adicionar(1, caso.nome, 3, 100, &resultado, caso.especie, caso.data), caso.erro);
        EXPECT_EQ(resultado, 0);
        EXPECT_EQ(get_total_plantas(), 0);
    }
}

TEST_F(RegistoPlantas, ADuplicateIsReportedBeforeABadText) {
    adicionar(1, "Rosa", 3, 100);
    EXPECT_EQ(adicionar(1, "", 3, 100), "Erro: já existe uma planta com o ID 1\n");
}

TEST_F(RegistoPlantas, CutsLongTextsToTheirFields) {
    const std::string longo(80, 'n');
    const std::string data_longa = "10/05/2026 e mais";
    adicionar(1, longo.c_str(), 3, 100, nullptr, longo.c_str(), data_longa.c_str());
    Planta p{};
    ASSERT_EQ(obter_planta(1, &p), 1);
    EXPECT_EQ(std::string(p.nome), std::string(49, 'n'));
    EXPECT_EQ(std::string(p.especie), std::string(49, 'n'));
    EXPECT_STREQ(p.data_plantio, "10/05/2026");
}

TEST_F(RegistoPlantas, LookupOfAnUnknownIdentifierLeavesTheRecordUntouched) {
    adicionar(1, "Rosa", 3, 100);
    Planta p{};
    p.id = -5;
    p.nome[0] = 'Z';
    EXPECT_EQ(obter_planta(999, &p), 0);
    EXPECT_EQ(p.id, -5);
    EXPECT_EQ(p.nome[0], 'Z');
}

TEST_F(RegistoPlantas, GivesPlantsByPositionInOrderOfAddition) {
    adicionar(42, "Primeira", 3, 100);
    adicionar(7, "Segunda", 3, 100);
    Planta p{};
    ASSERT_EQ(obter_planta_na_posicao(0, &p), 1);
    EXPECT_EQ(p.id, 42);
    ASSERT_EQ(obter_planta_na_posicao(1, &p), 1);
    EXPECT_EQ(p.id, 7);
    p.id = 1234;
    EXPECT_EQ(obter_planta_na_posicao(2, &p), 0);
    EXPECT_EQ(obter_planta_na_posicao(-1, &p), 0);
    EXPECT_EQ(p.id, 1234);
}

TEST_F(RegistoPlantas, ZeroAndNegativeIdentifiersAreLikeAnyOther) {
    adicionar(0, "Zero", 3, 100);
    adicionar(-3, "Negativa", 0, 100);
    Planta p{};
    EXPECT_EQ(obter_planta(0, &p), 1);
    EXPECT_EQ(obter_planta(-3, &p), 1);
    EXPECT_STREQ(p.nome, "Negativa");
    EXPECT_EQ(adicionar(-3, "Outra", 3, 100), "Erro: já existe uma planta com o ID -3\n");
    EXPECT_EQ(apoio::capturar_saida([] { verificar_necessidade_rega(100); }),
              "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
              "Planta \"Negativa\" (ID: -3) precisa de rega! (0 dias sem rega)\n");
}

TEST_F(RegistoPlantas, ListsNothingButOneLineWhenEmpty) {
    int listadas = -1;
    EXPECT_EQ(apoio::capturar_saida([&] { listadas = listar_plantas(); }),
              "Nenhuma planta registada.\n");
    EXPECT_EQ(listadas, 0);
}

TEST_F(RegistoPlantas, ListsEveryPlantInOrderOfAddition) {
    adicionar(2, "Manjericão", 7, 98, nullptr, "Ocimum basilicum");
    adicionar(1, "Rosa", 3, 95, nullptr, "Rosa sp");
    int listadas = -1;
    EXPECT_EQ(apoio::capturar_saida([&] { listadas = listar_plantas(); }),
              "\n===== LISTA DE PLANTAS =====\n"
              "ID: 2 | Nome: Manjericão | Espécie: Ocimum basilicum | Plantio: 10/05/2026 | "
              "Rega: 7 dias\n"
              "ID: 1 | Nome: Rosa | Espécie: Rosa sp | Plantio: 10/05/2026 | Rega: 3 dias\n");
    EXPECT_EQ(listadas, 2);
}

TEST_F(RegistoPlantas, ReportsOnlyPlantsWhoseIntervalHasRunOut) {
    adicionar(1, "Rosa", 3, 95, nullptr, "Rosa sp");
    adicionar(2, "Manjericão", 7, 98, nullptr, "Ocimum basilicum");
    int devidas = -1;
    EXPECT_EQ(apoio::capturar_saida([&] { devidas = verificar_necessidade_rega(100); }),
              "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
              "Planta \"Rosa\" (ID: 1) precisa de rega! (5 dias sem rega)\n");
    EXPECT_EQ(devidas, 1);
}

TEST_F(RegistoPlantas, APlantIsDueOnTheDayItsIntervalRunsOut) {
    struct Caso {
        int intervalo;
        int ultima_rega;
        int devidas;
    };
    for (const Caso& caso : {Caso{3, 97, 1}, Caso{3, 98, 0}, Caso{0, 100, 1}, Caso{-2, 100, 1},
                             Caso{1, 100, 0}, Caso{0, 101, 0}}) {
        inicializar_plantas();
        adicionar(1, "Rosa", caso.intervalo, caso.ultima_rega);
        int devidas = -1;
        apoio::capturar_saida([&] { devidas = verificar_necessidade_rega(100); });
        EXPECT_EQ(devidas, caso.devidas) << caso.intervalo << " " << caso.ultima_rega;
    }
}

TEST_F(RegistoPlantas, ReportSaysSoWhenNoPlantIsDue) {
    for (const bool com_planta : {false, true}) {
        inicializar_plantas();
        if (com_planta) {
            adicionar(1, "Rosa", 7, 100);
        }
        int devidas = -1;
        EXPECT_EQ(apoio::capturar_saida([&] { devidas = verificar_necessidade_rega(100); }),
                  "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
                  "Nenhuma planta precisa de rega no momento.\n");
        EXPECT_EQ(devidas, 0);
    }
}

TEST_F(RegistoPlantas, DaysWithoutWaterBeyondThe32BitRangeArePrintedExactly) {
    adicionar(1, "Antiga", 0, -2147483647 - 1);
    EXPECT_EQ(apoio::capturar_saida([] { verificar_necessidade_rega(2147483647); }),
              "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
              "Planta \"Antiga\" (ID: 1) precisa de rega! (4294967295 dias sem rega)\n");
    inicializar_plantas();
    // In 32 bits this difference would wrap round to 1 and make the plant due.
    adicionar(1, "Futura", 0, 2147483647);
    EXPECT_EQ(apoio::capturar_saida([] { verificar_necessidade_rega(-2147483647 - 1); }),
              "\n===== PLANTAS QUE PRECISAM DE REGA =====\n"
              "Nenhuma planta precisa de rega no momento.\n");
}

TEST_F(RegistoPlantas, UpdatesTheLastWateringOfAKnownPlantOnly) {
    adicionar(1, "Rosa", 3, 100);
    std::string saida = apoio::capturar_saida([] {
        EXPECT_EQ(atualizar_ultima_rega(999, 50), 0);
        EXPECT_EQ(atualizar_ultima_rega(1, 40), 1);
    });
    EXPECT_EQ(saida, "");
    Planta p{};
    obter_planta(1, &p);
    EXPECT_EQ(p.ultima_rega, 40);
    EXPECT_EQ(get_total_plantas(), 1);
}

TEST_F(RegistoPlantas, EmptyingForgetsEveryIdentifier) {
    adicionar(1, "Rosa", 3, 100);
    EXPECT_EQ(inicializar_plantas(), 1);
    EXPECT_EQ(get_total_plantas(), 0);
    Planta p{};
    EXPECT_EQ(obter_planta(1, &p), 0);
    int resultado = 0;
    EXPECT_EQ(adicionar(1, "Outra", 3, 100, &resultado), "");
    EXPECT_EQ(resultado, 1);
}

} // namespace
