// The user's guide, docs/guia.md, against the program: the sessions it shows are what the program
// prints for the answers it shows, its table of day numbers is the program's own conversion, and
// the old waterings it says may go leave the watering report as it was.
//
// A session is a fenced block opened by ```text. The sessions run in order, in one working
// directory whose data/ starts empty. On a line that begins with one of the program's prompts, what
// follows the prompt is what the user typed, then Enter; every other line is the program's. The
// guide shows the menu before the first "Opcao: " alone: each later "Opcao: " stands for the
// whole menu and its prompt.
//
// The table of day numbers is every table row whose cells hold a date DD/MM/AAAA: the cell after
// each date holds its day number.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "utils.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
// g++ 12 with the sanitizers sees a member of the library's own regex states as maybe
// uninitialized (a false alarm in its headers), which the build takes as an error.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const ABRE_SESSAO = "```text";
const char* const FECHA_BLOCO = "```";
const char* const FIM_DO_MENU = "================================\n";

// The prompts after which the user types an answer on the same line.
const char* const PERGUNTAS[] = {
    "Opcao: ",
    "ID da planta: ",
    "Nome: ",
    "Espécie: ",
    "Data de plantio (DD/MM/AAAA): ",
    "Intervalo de rega (dias): ",
    "Quantidade de água (ml): ",
    "Descrição da tarefa: ",
    "Data prevista (timestamp): ",
    "ID da tarefa: ",
};

struct Sessao {
    std::string entrada;
    std::string saida;
};

std::vector<std::string> linhas_do_guia() {
    std::istringstream guia(apoio::ler_ficheiro(HORTIVANTE_GUIA));
    std::vector<std::string> linhas;
    for (std::string linha; std::getline(guia, linha);) {
        linhas.push_back(linha);
    }
    return linhas;
}

// The lines of every session block, in the order of the guide.
std::vector<std::vector<std::string>> blocos_de_sessao() {
    std::vector<std::vector<std::string>> blocos;
    bool dentro = false;
    for (const std::string& linha : linhas_do_guia()) {
        if (!dentro && linha == ABRE_SESSAO) {
            blocos.emplace_back();
            dentro = true;
        } else if (dentro && linha == FECHA_BLOCO) {
            dentro = false;
        } else if (dentro) {
            blocos.back().push_back(linha);
        }
    }
    return blocos;
}

bool comeca_por(const std::string& texto, const std::string& inicio) {
    return texto.compare(0, inicio.size(), inicio) == 0;
}

bool acaba_em(const std::string& texto, const std::string& fim) {
    return texto.size() >= fim.size() &&
           texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

// The prompt that a line of a session begins with, or "" for a line that the program wrote.
std::string pergunta_no_inicio(const std::string& linha) {
    const auto* const achada =
        std::find_if(std::begin(PERGUNTAS), std::end(PERGUNTAS),
                     [&linha](const char* pergunta) { return comeca_por(linha, pergunta); });
    return achada == std::end(PERGUNTAS) ? "" : *achada;
}

// Splits a session as the screen shows it into what was typed and what the program wrote.
Sessao separar(const std::vector<std::string>& bloco) {
    Sessao sessao;
    for (const std::string& linha : bloco) {
        const std::string pergunta = pergunta_no_inicio(linha);
        if (pergunta.empty()) {
            sessao.saida += linha + "\n";
            continue;
        }
        if (pergunta == PERGUNTAS[0] && !acaba_em(sessao.saida, FIM_DO_MENU)) {
            sessao.saida += apoio::MENU;
        } else {
            sessao.saida += pergunta;
        }
        sessao.entrada += linha.substr(pergunta.size()) + "\n";
    }
    return sessao;
}

TEST(Guia, EverySessionItShowsIsWhatTheProgramPrintsForItsAnswers) {
    const std::vector<std::vector<std::string>> blocos = blocos_de_sessao();
    ASSERT_FALSE(blocos.empty()) << "no session block in " << HORTIVANTE_GUIA;
    apoio::PastaTemporaria pasta;
    fs::create_directory("data");
    for (std::size_t i = 0; i < blocos.size(); ++i) {
        const Sessao sessao = separar(blocos[i]);
        const apoio::Execucao execucao = apoio::executar_programa(pasta.caminho(), sessao.entrada);
        EXPECT_EQ(execucao.saida, sessao.saida) << "session " << i + 1 << " of the guide";
        EXPECT_EQ(execucao.erros, "") << "session " << i + 1;
        EXPECT_EQ(execucao.estado, 0) << "session " << i + 1;
    }
}

// Every date of the guide's tables and the day number beside it.
std::map<std::string, std::string> dias_da_tabela() {
    const std::regex data("[0-9]{2}/[0-9]{2}/[0-9]{4}");
    std::map<std::string, std::string> dias;
    for (const std::string& linha : linhas_do_guia()) {
        if (!comeca_por(linha, "|")) {
            continue;
        }
        std::vector<std::string> celulas;
        std::istringstream fila(linha.substr(1));
        for (std::string celula; std::getline(fila, celula, '|');) {
            celulas.push_back(celula);
        }
        for (std::size_t i = 0; i + 1 < celulas.size(); ++i) {
            std::smatch achada;
            if (std::regex_search(celulas[i], achada, data)) {
                std::string numero = celulas[i + 1];
                std::erase(numero, ' ');
                dias[achada.str()] = numero;
            }
        }
    }
    return dias;
}

TEST(Guia, DayNumberTableIsTheProgramsConversion) {
    const std::map<std::string, std::string> dias = dias_da_tabela();
    for (int mes = 1; mes <= 12; ++mes) {
        const std::string primeiro = (mes < 10 ? "01/0" : "01/") + std::to_string(mes) + "/2026";
        EXPECT_EQ(dias.count(primeiro), 1U) << primeiro << " is missing from the table";
    }
    ASSERT_EQ(dias.count("11/04/2026"), 1U) << "today is missing from the table";
    EXPECT_EQ(dias.at("11/04/2026"), std::to_string(obter_data_atual()));
    for (const auto& [data, numero] : dias) {
        EXPECT_EQ(validar_data(data.c_str()), 1) << data;
        EXPECT_EQ(std::to_string(data_para_timestamp(data.c_str())), numero) << data;
    }
}

// A full watering table for three plants, as the guide's check of which waterings may go: 500
// lines on days 0 to 83, the plants in turn, so that each plant's last line is one of the last
// three and Rosa's line before its last is one day earlier.
const char* const PLANTAS = "1,Rosa,Rosa gallica,01/03/2026,3,0\n"
                            "2,Manjericão,Ocimum basilicum,15/03/2026,2,0\n"
                            "3,Hortelã,Mentha,15/03/2026,7,0\n";

class RegasAntigas : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory("data");
        apoio::escrever_ficheiro("data/plantas.csv", PLANTAS);
        apoio::escrever_ficheiro("data/tarefas.csv", "");
        for (int i = 0; i < 500; ++i) {
            linhas_.push_back(std::to_string(i + 1) + "," + std::to_string(i % 3 + 1) + "," +
                              std::to_string(i / 6) + ",250\n");
        }
        escrever_regas(0, linhas_.size());
        // The program's own save puts each plant's last watering day into its line.
        relatorio_cheio_ = relatorio();
    }

    void escrever_regas(std::size_t de, std::size_t ate, std::size_t sem = SIZE_MAX) const {
        std::string regas;
        for (std::size_t i = de; i < ate; ++i) {
            if (i != sem) {
                regas += linhas_[i];
            }
        }
        apoio::escrever_ficheiro("data/regas.csv", regas);
    }

    // What option 4 and the plant list print, from the report's title on.
    std::string relatorio() const {
        const std::string saida = apoio::executar_programa(pasta_.caminho(), "4\n1\n8\n").saida;
        const std::size_t titulo = saida.find("===== PLANTAS QUE PRECISAM DE REGA =====");
        return titulo == std::string::npos ? saida : saida.substr(titulo);
    }

    apoio::PastaTemporaria pasta_;
    std::vector<std::string> linhas_;
    std::string relatorio_cheio_;
};

TEST_F(RegasAntigas, ReportFromAFullTableShowsEachPlantsDaysSinceItsLastLine) {
    EXPECT_NE(relatorio_cheio_.find("Planta \"Rosa\" (ID: 1) precisa de rega! (17 dias sem rega)"),
              std::string::npos)
        << relatorio_cheio_;
}

TEST_F(RegasAntigas, KeepingOnlyEachPlantsLastLineLeavesTheReportAsItWas) {
    escrever_regas(linhas_.size() - 3, linhas_.size());
    EXPECT_EQ(relatorio(), relatorio_cheio_);
}

TEST_F(RegasAntigas, DeletingEveryLineLeavesTheReportAsItWas) {
    escrever_regas(0, 0);
    EXPECT_EQ(relatorio(), relatorio_cheio_);
}

TEST_F(RegasAntigas, DeletingAPlantsLastLineChangesItsLine) {
    escrever_regas(0, linhas_.size(), linhas_.size() - 2);
    const std::string depois = relatorio();
    EXPECT_NE(depois.find("Planta \"Rosa\" (ID: 1) precisa de rega! (18 dias sem rega)"),
              std::string::npos)
        << depois;
}

} // namespace
