// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "registo_tarefas.hpp"

#include "apoio.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// Each helper captures what a call prints along with what it returns, so one comparison against a
// success or a refusal checks both. The registry is shared between tests: emptying it before each
// one makes identifiers start from 1, which the literal identifiers below rely on.
class RegistoTarefas : public testing::Test {
  protected:
    void SetUp() override {
        inicializar_tarefas();
    }

    static apoio::Capturada criar(const char* descricao, int dia) {
        return apoio::capturar([&] { return criar_tarefa(descricao, dia); });
    }

    static apoio::Capturada concluir(int id) {
        return apoio::capturar([&] { return concluir_tarefa(id); });
    }
};

TEST_F(RegistoTarefas, CreatesAPendingTaskWithTheNextIdentifier) {
    EXPECT_EQ(criar("Regar plantas", 15), apoio::sucesso("Tarefa criada com sucesso!\n"));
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
    EXPECT_EQ(concluir(1), apoio::sucesso("Tarefa \"Regar plantas\" concluída com sucesso!\n"));
    Tarefa t{};
    ASSERT_EQ(obter_tarefa(1, &t), 1);
    EXPECT_EQ(t.concluida, 1);
    // Completing marks the record and keeps it: a second attempt is refused, and the total stays
    // 1.
    EXPECT_EQ(concluir(1), apoio::recusa("Tarefa já estava concluída.\n"));
    EXPECT_EQ(get_total_tarefas(), 1);
}

TEST_F(RegistoTarefas, RefusesToCompleteAnUnknownTask) {
    criar("Regar plantas", 15);
    // With one task stored, 0 and 2 are the nearest identifiers on either side of the only valid
    // one.
    for (const int id : {999, 0, -1, 2}) {
        EXPECT_EQ(concluir(id),
                  apoio::recusa("Erro: tarefa com ID " + std::to_string(id) + " não encontrada\n"));
    }
}

TEST_F(RegistoTarefas, RefusesDescriptionsTheDataFilesCannotHold) {
    // A comma would split the field when the line is read back, and an empty field cannot be read.
    for (const char* descricao : {"", "Regar, adubar", ","}) {
        EXPECT_EQ(criar(descricao, 15),
                  apoio::recusa("Erro: a descrição não pode estar vazia nem conter vírgulas\n"));
    }
    EXPECT_EQ(get_total_tarefas(), 0);
}

TEST_F(RegistoTarefas, AcceptsRepeatedDescriptionsAndAnyPlannedDay) {
    criar("Podar", -5);
    criar("Podar", 2147483647);
    EXPECT_EQ(get_total_tarefas(), 2);
}

TEST_F(RegistoTarefas, CutsALongDescriptionTo99Bytes) {
    // One-byte letters make the byte count plain: of 150, the first 99 remain, followed by the
    // terminator.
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
    // Completing the middle task leaves 1 and 3 with their own numbers; the days 120 and 7 show
    // that the list is not sorted by date.
    concluir(2);
    EXPECT_EQ(apoio::capturar(listar_tarefas_pendentes),
              (apoio::Capturada{"\n===== TAREFAS PENDENTES =====\n"
                                "ID: 1 | Adubar a roseira (prevista: 120)\n"
                                "ID: 3 | Podar (prevista: 7)\n",
                                2}));
    EXPECT_EQ(get_total_tarefas(), 3);
}

TEST_F(RegistoTarefas, ListingSaysSoWhenNothingIsPending) {
    for (const bool com_tarefa : {false, true}) {
        // SetUp runs once for the whole test, so each pass empties the table itself.
        inicializar_tarefas();
        if (com_tarefa) {
            criar("Regar plantas", 15);
            concluir(1);
        }
        EXPECT_EQ(
            apoio::capturar(listar_tarefas_pendentes),
            (apoio::Capturada{"\n===== TAREFAS PENDENTES =====\nNenhuma tarefa pendente.\n", 0}));
    }
}

} // namespace
