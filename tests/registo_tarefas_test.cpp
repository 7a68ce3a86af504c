// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_tarefas.hpp"

#include "apoio.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

class RegistoTarefas : public testing::Test {
  protected:
    void SetUp() override {
        inicializar_tarefas();
    }

    static std::string criar(const char* descricao, int dia, int* resultado = nullptr) {
        int r = -1;
        std::string saida = apoio::capturar_saida([&] { r = criar_tarefa(descricao, dia); });
        if (resultado != nullptr) {
            *resultado = r;
        }
        return saida;
    }

    static std::string concluir(int id, int* resultado = nullptr) {
        int r = -1;
        std::string saida = apoio::capturar_saida([&] { r = concluir_tarefa(id); });
        if (resultado != nullptr) {
            *resultado = r;
        }
        return saida;
    }
};

TEST_F(RegistoTarefas, CreatesAPendingTaskWithTheNextIdentifier) {
    int resultado = 0;
    EXPECT_EQ(criar("Regar plantas", 15, &resultado), "Tarefa criada com sucesso!\n");
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(get_total_tarefas(), 1);
    Tarefa t{};
    ASSERT_EQ(obter_tarefa(1, &t), 1);
    EXPECT_EQ(t.id, 1);
    EXPECT_STREQ(t.descricao, "Regar plantas");
    EXPECT_EQ(t.data_prevista, 15);
    EXPECT_EQ(t.concluida, 0);
}

TEST_F(RegistoTarefas, CompletesATaskOnceOnly) {
    criar("Regar plantas", 15);
    int resultado = 0;
    EXPECT_EQ(concluir(1, &resultado), "Tarefa \"Regar plantas\" concluída com sucesso!\n");
    EXPECT_EQ(resultado, 1);
    Tarefa t{};
    ASSERT_EQ(obter_tarefa(1, &t), 1);
    EXPECT_EQ(t.concluida, 1);
    EXPECT_EQ(concluir(1, &resultado), "Tarefa já estava concluída.\n");
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(get_total_tarefas(), 1);
}

TEST_F(RegistoTarefas, RefusesToCompleteAnUnknownTask) {
    criar("Regar plantas", 15);
    for (const int id : {999, 0, -1, 2}) {
        int resultado = -1;
        EXPECT_EQ(concluir(id, &resultado),
                  "Erro: tarefa com ID " + std::to_string(id) + " não encontrada\n");
        EXPECT_EQ(resultado, 0);
    }
}

TEST_F(RegistoTarefas, HoldsTwoHundredTasksAndRefusesTheNext) {
    apoio::capturar_saida([] {
        for (int dia = 0; dia < MAX_TAREFAS; ++dia) {
            ASSERT_EQ(criar_tarefa("Tarefa", dia), 1);
        }
    });
    int resultado = -1;
    EXPECT_EQ(criar("Tarefa extra", 200, &resultado),
              "Erro: limite máximo de tarefas atingido (200)\n");
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(get_total_tarefas(), 200);
    Tarefa t{};
    ASSERT_EQ(obter_tarefa(200, &t), 1);
    EXPECT_EQ(t.data_prevista, 199);
    EXPECT_EQ(criar("", 200), "Erro: limite máximo de tarefas atingido (200)\n");
}

TEST_F(RegistoTarefas, RefusesDescriptionsTheDataFilesCannotHold) {
    for (const char* descricao : {"", "Regar, adubar", ","}) {
        int resultado = -1;
        EXPECT_EQ(criar(descricao, 15, &resultado),
                  "Erro: a descrição não pode estar vazia nem conter vírgulas\n");
        EXPECT_EQ(resultado, 0);
    }
    EXPECT_EQ(get_total_tarefas(), 0);
}

TEST_F(RegistoTarefas, AcceptsRepeatedDescriptionsAndAnyPlannedDay) {
    criar("Podar", -5);
    criar("Podar", 2147483647);
    EXPECT_EQ(get_total_tarefas(), 2);
}

TEST_F(RegistoTarefas, CutsALongDescriptionTo99Bytes) {
    const std::string longa(150, 'd');
    criar(longa.c_str(), 1);
    Tarefa t{};
    ASSERT_EQ(obter_tarefa(1, &t), 1);
    EXPECT_EQ(std::string(t.descricao), std::string(99, 'd'));
}

TEST_F(RegistoTarefas, ListsPendingTasksInOrderOfCreation) {
    criar("Adubar a roseira", 120);
    criar("Regar plantas", 15);
    criar("Podar", 7);
    concluir(2);
    int listadas = -1;
    EXPECT_EQ(apoio::capturar_saida([&] { listadas = listar_tarefas_pendentes(); }),
              "\n===== TAREFAS PENDENTES =====\n"
              "ID: 1 | Adubar a roseira (prevista: 120)\n"
              "ID: 3 | Podar (prevista: 7)\n");
    EXPECT_EQ(listadas, 2);
    EXPECT_EQ(get_total_tarefas(), 3);
}

TEST_F(RegistoTarefas, ListingSaysSoWhenNothingIsPending) {
    for (const bool com_tarefa : {false, true}) {
        inicializar_tarefas();
        if (com_tarefa) {
            criar("Regar plantas", 15);
            concluir(1);
        }
        int listadas = -1;
        EXPECT_EQ(apoio::capturar_saida([&] { listadas = listar_tarefas_pendentes(); }),
                  "\n===== TAREFAS PENDENTES =====\nNenhuma tarefa pendente.\n");
        EXPECT_EQ(listadas, 0);
    }
}

TEST_F(RegistoTarefas, LookupOutsideTheListLeavesTheRecordUntouched) {
    criar("Regar plantas", 15);
    for (const int id : {0, -1, 2}) {
        Tarefa t{};
        t.id = -9;
        EXPECT_EQ(obter_tarefa(id, &t), 0);
        EXPECT_EQ(t.id, -9);
    }
}

TEST_F(RegistoTarefas, NumberingStartsAgainAfterEmptying) {
    criar("Regar plantas", 15);
    criar("Podar", 7);
    EXPECT_EQ(inicializar_tarefas(), 1);
    EXPECT_EQ(get_total_tarefas(), 0);
    criar("Adubar", 3);
    Tarefa t{};
    ASSERT_EQ(obter_tarefa(1, &t), 1);
    EXPECT_STREQ(t.descricao, "Adubar");
    EXPECT_EQ(t.concluida, 0);
}

} // namespace
