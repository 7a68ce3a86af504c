// The fixture that the tests of ficheiros_dados share (loading, saving, and files cut short or
// begun with a byte-order mark): empty tables, a data/ folder of the test's own, and the loads,
// saves and files written that the tests go through.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "apoio.hpp"
#include "dados/pasta_dados.hpp"
#include "ficheiros_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

inline constexpr const char* PLANTAS = apoio::FICHEIRO_PLANTAS;
inline constexpr const char* REGAS = apoio::FICHEIRO_REGAS;
inline constexpr const char* TAREFAS = apoio::FICHEIRO_TAREFAS;

class FicheirosDados : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory("data");
        esvaziar();
    }

    // A save locks the folders it writes into: each test's are its own.
    void TearDown() override {
        fechar_pasta_dados();
    }

    static void esvaziar() {
        inicializar_plantas();
        inicializar_regas();
        inicializar_tarefas();
    }

    // Loads into empty tables, as a run starts: what the start-up and the loader printed and
    // returned.
    static apoio::Capturada carregar() {
        esvaziar();
        return apoio::capturar([] {
            fechar_pasta_dados();
            return abrir_pasta_dados() ? carregar_dados() : 0;
        });
    }

    static apoio::Capturada guardar() {
        return apoio::capturar(guardar_dados);
    }

    static void escrever(const std::string& plantas, const std::string& regas,
                         const std::string& tarefas) {
        apoio::escrever_ficheiro(PLANTAS, plantas);
        apoio::escrever_ficheiro(REGAS, regas);
        apoio::escrever_ficheiro(TAREFAS, tarefas);
    }

    // The names in data/, sorted, so that a file left behind shows.
    static std::string ficheiros_na_pasta() {
        std::string nomes;
        for (const auto& [nome, bytes] : apoio::conteudo_da_pasta("data")) {
            nomes += nome + " ";
        }
        return nomes;
    }

    // The example data set of exemplos/tudo_regado, built through the registries.
    static void preencher_exemplo() {
        apoio::capturar_saida([] {
            adicionar_planta(1, "Rosa", "Rosa sp", "10/05/2026", 3, 100);
            adicionar_planta(2, "Manjericão", "Ocimum basilicum", "10/05/2026", 7, 100);
            registrar_rega(1, 100, 500);
            registrar_rega(2, 100, 250);
            criar_tarefa("Regar plantas", 15);
            criar_tarefa("Adubar a roseira", 120);
            concluir_tarefa(1);
        });
    }

    static void carregar_cada_prefixo(const std::string& marca);

    apoio::PastaTemporaria pasta_;
};

// The inode number of the file at caminho, 0 when there is none.
inline ino_t inode_de(const char* caminho) {
    struct stat estado {};
    return stat(caminho, &estado) == 0 ? estado.st_ino : 0;
}
