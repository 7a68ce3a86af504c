// The user's guide, docs/guia.md, against the program: the sessions it shows are what the program
// prints for the answers it shows, its table of day numbers is the program's own conversion, the
// old waterings it says may go leave the watering report as it was, and the commands it gives for
// copies and for the repair after a warning do what it says when pasted as they stand.
//
// A session is a fenced block opened by ```text. The sessions run in order, in one working
// directory whose data/ starts empty. On a line that begins with one of the program's prompts, what
// follows the prompt is what the user typed, then Enter; every other line is the program's. The
// guide shows the menu before the first "Opcao: " alone: each later "Opcao: " stands for the
// whole menu and its prompt.
//
// Commands to paste are fenced blocks opened by ```sh and a name: "guardar" makes a copy of the
// data, "ver-copias" lists the copies, "repor" restores the copy whose name the gardener puts in
// place of NOME-DA-COPIA, and "reparar" puts back the copies that a start-up made after an
// unreadable plant line. A block may be indented to sit in a list item. The commands run in sh, in
// a scratch home folder, as a gardener pastes them into a terminal.
//
// The table of day numbers is every table row whose cells hold a date DD/MM/AAAA: the cell after
// each date holds its day number.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "utils.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// The lines of every block opened by the line abertura, in the order of the guide, each without
// the indentation of its fence.
std::vector<std::vector<std::string>> blocos_abertos_por(const std::string& abertura) {
    std::vector<std::vector<std::string>> blocos;
    std::string margem;
    bool dentro = false;
    for (const std::string& linha : linhas_do_guia()) {
        const std::size_t recuo = std::min(linha.find_first_not_of(' '), linha.size());
        if (!dentro && linha.substr(recuo) == abertura) {
            blocos.emplace_back();
            margem = linha.substr(0, recuo);
            dentro = true;
        } else if (dentro && linha == margem + FECHA_BLOCO) {
            dentro = false;
        } else if (dentro) {
            blocos.back().push_back(linha.substr(std::min(recuo, margem.size())));
        }
    }
    return blocos;
}

bool comeca_por(const std::string& texto, const std::string& inicio) {
    return texto.compare(0, inicio.size(), inicio) == 0;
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
        if (pergunta == PERGUNTAS[0] && !apoio::termina_com(sessao.saida, FIM_DO_MENU)) {
            sessao.saida += apoio::MENU;
        } else {
            sessao.saida += pergunta;
        }
        sessao.entrada += linha.substr(pergunta.size()) + "\n";
    }
    return sessao;
}

TEST(Guia, EverySessionItShowsIsWhatTheProgramPrintsForItsAnswers) {
    const std::vector<std::vector<std::string>> blocos = blocos_abertos_por(ABRE_SESSAO);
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

const char* const ABRE_COMANDOS = "```sh ";
// What the gardener replaces with the name of the copy to restore.
const char* const NOME_DA_COPIA = "NOME-DA-COPIA";
// Where the guide has the gardener start the program, from the home folder.
const char* const PASTA_DO_PROGRAMA = "/.local/share/hortivante";

// The commands of the one block opened by ```sh and this name, a line each.
void ler_comandos(const std::string& nome, std::string* comandos) {
    const std::vector<std::vector<std::string>> blocos = blocos_abertos_por(ABRE_COMANDOS + nome);
    ASSERT_EQ(blocos.size(), 1U) << "blocks of commands named " << nome << " in "
                                 << HORTIVANTE_GUIA;
    comandos->clear();
    for (const std::string& linha : blocos[0]) {
        *comandos += linha + "\n";
    }
}

// Commands pasted into a terminal whose shell starts in the home folder casa: sh reads them a line
// at a time and goes on after one that fails, as an interactive shell does.
apoio::Execucao colar_no_terminal(const std::string& comandos, const std::string& casa) {
    return apoio::executar_comando({"sh"}, casa, comandos,
                                   [&casa] { setenv("HOME", casa.c_str(), 1); });
}

std::map<std::string, std::string> sem_prefixo(std::map<std::string, std::string> conteudo,
                                               const std::string& prefixo) {
    std::erase_if(conteudo,
                  [&prefixo](const auto& entrada) { return comeca_por(entrada.first, prefixo); });
    return conteudo;
}

// A plant's answers to option 2, each followed by Enter.
const char* const ROSA = "1\nRosa\nRosa gallica\n01/03/2026\n3\n";
const char* const MANJERICAO = "2\nManjericão\nOcimum basilicum\n15/03/2026\n2\n";

// What a run of the guide's copy commands made: the new copy's folder, from the home folder, and
// what it holds.
struct Copia {
    std::string pasta;
    std::map<std::string, std::string> conteudo;
};

// A gardener's home folder with the data folder of the guide's first steps, and the guide's
// commands for copies.
class CopiasDoGuia : public testing::Test {
  protected:
    void SetUp() override {
        EXIGIR(apoio::Requisito::sh);
        fs::create_directories(programa() + "/data");
        ASSERT_NO_FATAL_FAILURE(ler_comandos("guardar", &guardar_));
        ASSERT_NO_FATAL_FAILURE(ler_comandos("ver-copias", &ver_));
        ASSERT_NO_FATAL_FAILURE(ler_comandos("repor", &repor_));
        ASSERT_NE(repor_.find(NOME_DA_COPIA), std::string::npos)
            << "the restore has no " << NOME_DA_COPIA << " to put a copy's name in: " << repor_;
    }

    const std::string& casa() const {
        return casa_.caminho();
    }
    std::string programa() const {
        return casa() + PASTA_DO_PROGRAMA;
    }
    std::map<std::string, std::string> dados() const {
        return apoio::conteudo_da_pasta(programa() + "/data");
    }

    void registar(const std::string& planta) const {
        const apoio::Execucao execucao =
            apoio::executar_programa(programa(), "2\n" + planta + "8\n");
        ASSERT_EQ(execucao.estado, 0) << execucao.saida;
    }

    // Runs the copy commands and finds the copy they made: the folder of the one new plantas.csv
    // in the home folder. Nothing that was there before may change.
    void copiar(Copia* copia) const {
        const std::string dados_do_programa = std::string(PASTA_DO_PROGRAMA).substr(1);
        const auto antes = sem_prefixo(apoio::conteudo_da_pasta(casa()), dados_do_programa);
        const apoio::Execucao execucao = colar_no_terminal(guardar_, casa());
        ASSERT_EQ(execucao.estado, 0) << execucao.saida << execucao.erros;
        const auto depois = sem_prefixo(apoio::conteudo_da_pasta(casa()), dados_do_programa);
        std::vector<std::string> novas;
        for (const auto& [nome, bytes] : depois) {
            if (antes.count(nome) == 0 && apoio::termina_com("/" + nome, "/plantas.csv")) {
                novas.push_back(nome);
            }
        }
        ASSERT_EQ(novas.size(), 1U) << "new plantas.csv files after the copy commands";
        copia->pasta = fs::path(novas[0]).parent_path().string();
        for (const auto& [nome, bytes] : antes) {
            EXPECT_EQ(depois.count(nome) == 1 ? depois.at(nome) : "<gone>", bytes)
                << nome << " changed when another copy was made";
        }
        copia->conteudo = apoio::conteudo_da_pasta(casa() + "/" + copia->pasta);
        EXPECT_EQ(copia->conteudo, dados()) << "the copy does not hold the data files";
    }

    apoio::PastaTemporaria casa_;
    std::string guardar_;
    std::string ver_;
    std::string repor_;
};

// The name under which a copy is listed and restored.
std::string nome_de(const Copia& copia) {
    return fs::path(copia.pasta).filename().string();
}

std::string com_nome(std::string comandos, const std::string& nome) {
    for (std::size_t i = comandos.find(NOME_DA_COPIA); i != std::string::npos;
         i = comandos.find(NOME_DA_COPIA, i + nome.size())) {
        comandos.replace(i, std::strlen(NOME_DA_COPIA), nome);
    }
    return comandos;
}

// Copies are named to the second: this waits until the clock has passed the second of the last.
void esperar_pelo_segundo_seguinte() {
    const std::time_t feita = std::time(nullptr);
    while (std::time(nullptr) == feita) {
        const timespec pausa{0, 10'000'000};
        nanosleep(&pausa, nullptr);
    }
}

TEST_F(CopiasDoGuia, TwoCopiesOnOneDayStayApartAndTheRestoreBringsBackTheOneChosen) {
    ASSERT_NO_FATAL_FAILURE(registar(ROSA));
    Copia primeira;
    ASSERT_NO_FATAL_FAILURE(copiar(&primeira));
    esperar_pelo_segundo_seguinte();
    ASSERT_NO_FATAL_FAILURE(registar(MANJERICAO));
    Copia segunda;
    ASSERT_NO_FATAL_FAILURE(copiar(&segunda));
    EXPECT_NE(segunda.conteudo, primeira.conteudo) << "the plant added between is not in the copy";
    EXPECT_NE(nome_de(segunda), nome_de(primeira));
    EXPECT_EQ(fs::path(segunda.pasta).parent_path(), fs::path(primeira.pasta).parent_path())
        << "the copies " << primeira.pasta << " and " << segunda.pasta << " are not side by side";
    EXPECT_EQ(apoio::conteudo_da_pasta(casa() + "/" + primeira.pasta), primeira.conteudo)
        << "the second copy changed the first";

    const apoio::Execucao lista = colar_no_terminal(ver_, casa());
    for (const Copia* copia : {&primeira, &segunda}) {
        EXPECT_NE(lista.saida.find(nome_de(*copia) + "\n"), std::string::npos)
            << nome_de(*copia) << " is not in the list of copies: " << lista.saida << lista.erros;
    }

    const std::map<std::string, std::string> hoje = dados();
    const apoio::Execucao sem_nome = colar_no_terminal(repor_, casa());
    EXPECT_NE(sem_nome.estado, 0) << "the restore pasted as it stands did not fail";
    EXPECT_EQ(dados(), hoje) << "the restore pasted as it stands changed the data";

    for (const Copia* escolhida : {&primeira, &segunda}) {
        const apoio::Execucao reposta =
            colar_no_terminal(com_nome(repor_, nome_de(*escolhida)), casa());
        EXPECT_EQ(reposta.estado, 0) << reposta.erros;
        EXPECT_EQ(dados(), escolhida->conteudo)
            << "the data after restoring " << nome_de(*escolhida);
    }
}

// The format of the copy's name, from the copy commands' date +FORMAT; "" when they have none.
std::string formato_do_nome(const std::string& comandos) {
    const std::regex data("date \\+([^ )\"]+)");
    std::smatch achada;
    return std::regex_search(comandos, achada, data) ? achada[1].str() : "";
}

TEST_F(CopiasDoGuia, ACopyWhoseNameIsTakenFailsAndLeavesTheCopiesAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(registar(ROSA));
    Copia primeira;
    ASSERT_NO_FATAL_FAILURE(copiar(&primeira));
    ASSERT_NO_FATAL_FAILURE(registar(MANJERICAO));
    const std::string formato = formato_do_nome(guardar_);
    ASSERT_NE(formato, "") << "the copy commands name no copy by date +FORMAT: " << guardar_;
    // Every name the commands may give in the next two minutes, taken by an older copy.
    const fs::path copias = (fs::path(casa()) / primeira.pasta).parent_path();
    const std::time_t agora = std::time(nullptr);
    for (std::time_t segundo = agora; segundo < agora + 120; ++segundo) {
        std::tm hora{};
        char nome[64];
        ASSERT_NE(std::strftime(nome, sizeof nome, formato.c_str(), localtime_r(&segundo, &hora)),
                  0U);
        if (fs::create_directory(copias / nome)) {
            apoio::escrever_ficheiro((copias / nome / "plantas.csv").string(), "copia antiga\n");
        }
    }
    const std::map<std::string, std::string> antes = apoio::conteudo_da_pasta(copias.string());
    const apoio::Execucao execucao = colar_no_terminal(guardar_, casa());
    EXPECT_NE(execucao.estado, 0) << "a copy onto a taken name did not fail: " << execucao.saida;
    EXPECT_EQ(apoio::conteudo_da_pasta(copias.string()), antes);
}

// A collection of three plants, each watered once, and a task, as the program saves it.
const char* const PLANTAS_INTEIRAS = "1,Rosa,Rosa gallica,01/03/2026,3,100\n"
                                     "2,Manjericão,Ocimum basilicum,15/03/2026,2,100\n"
                                     "3,Hortelã,Mentha,15/03/2026,7,100\n";
const char* const REGAS_INTEIRAS = "1,1,100,500\n2,2,100,250\n3,3,100,300\n";
const char* const TAREFAS_INTEIRAS = "1,Adubar a roseira,104,0\n";
// Its start-up, then option 8.
const char* const ARRANQUE_INTEIRO = "Plantas carregadas: 3\n"
                                     "Rega registada com sucesso!\n"
                                     "Rega registada com sucesso!\n"
                                     "Rega registada com sucesso!\n"
                                     "Regas carregadas: 3\n"
                                     "Tarefa criada com sucesso!\n"
                                     "Tarefas carregadas: 1\n";

// A slip that made plantas.csv unreadable at a line: the file holds errado where the whole
// collection holds certo, and the gardener's editor makes it certo again.
struct Estrago {
    const char* caso;
    const char* certo;
    const char* errado;
};

const Estrago ESTRAGOS[] = {
    {"a word in the second plant's interval", "2,Manjericão,Ocimum basilicum,15/03/2026,2,100\n",
     "2,Manjericão,Ocimum basilicum,15/03/2026,dois,100\n"},
    {"the second plant's name left empty", "2,Manjericão,Ocimum basilicum,15/03/2026,2,100\n",
     "2,,Ocimum basilicum,15/03/2026,2,100\n"},
    {"a spreadsheet's header row", "1,Rosa,Rosa gallica,01/03/2026,3,100\n",
     "ID,Nome,Espécie,Plantio,Intervalo,Última rega\n1,Rosa,Rosa gallica,01/03/2026,3,100\n"},
};

std::string trocar(std::string texto, const std::string& de, const std::string& para) {
    const std::size_t onde = texto.find(de);
    return onde == std::string::npos ? texto : texto.replace(onde, de.size(), para);
}

TEST(GuiaAviso, TheRepairStepsAfterAnUnreadablePlantLineBringBackEveryPlantAndWatering) {
    EXIGIR(apoio::Requisito::sh);
    std::string reparar;
    ASSERT_NO_FATAL_FAILURE(ler_comandos("reparar", &reparar));
    for (const Estrago& estrago : ESTRAGOS) {
        SCOPED_TRACE(estrago.caso);
        const apoio::PastaTemporaria casa;
        const std::string programa = casa.caminho() + PASTA_DO_PROGRAMA;
        fs::create_directories(programa + "/data");
        apoio::escrever_ficheiro(programa + "/data/plantas.csv",
                                 trocar(PLANTAS_INTEIRAS, estrago.certo, estrago.errado));
        apoio::escrever_ficheiro(programa + "/data/regas.csv", REGAS_INTEIRAS);
        apoio::escrever_ficheiro(programa + "/data/tarefas.csv", TAREFAS_INTEIRAS);

        // The start-up left waterings out with the plants, and copied both files.
        const std::string aviso = apoio::executar_programa(programa, "8\n").saida;
        for (const char* copia : {"data/plantas.csv.bak\n", "data/regas.csv.bak\n"}) {
            EXPECT_NE(aviso.find(std::string("guardada em ") + copia), std::string::npos) << aviso;
        }

        const apoio::Execucao reposta = colar_no_terminal(reparar, casa.caminho());
        EXPECT_EQ(reposta.estado, 0) << reposta.erros;
        // The gardener mends the line that the warning named, in the data file.
        const std::string plantas = apoio::ler_ficheiro(programa + "/data/plantas.csv");
        EXPECT_NE(plantas.find(estrago.errado), std::string::npos)
            << "the line to mend is not in data/plantas.csv: " << plantas;
        apoio::escrever_ficheiro(programa + "/data/plantas.csv",
                                 trocar(plantas, estrago.errado, estrago.certo));

        const apoio::Execucao depois = apoio::executar_programa(programa, "8\n");
        EXPECT_EQ(depois.saida, std::string(ARRANQUE_INTEIRO) + apoio::MENU + apoio::SAIDA);
        EXPECT_EQ(apoio::ler_ficheiro(programa + "/data/plantas.csv"), PLANTAS_INTEIRAS);
        EXPECT_EQ(apoio::ler_ficheiro(programa + "/data/regas.csv"), REGAS_INTEIRAS);
        EXPECT_EQ(apoio::ler_ficheiro(programa + "/data/tarefas.csv"), TAREFAS_INTEIRAS);
    }
}

} // namespace
