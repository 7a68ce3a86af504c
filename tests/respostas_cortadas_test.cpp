// An answer cut short, on the real program: a signal that ends the session or a failed read stops
// the input after some bytes of an answer and before its newline. The answer is no answer: its
// command is dropped, as one stopped before its first byte is, at every prompt of the dialogue.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "sessao.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using apoio::SAIDA;

// How the input stops in the middle of the answer.
enum class Corte {
    sinal,  // the input a pipe; SIGTERM, SIGINT or SIGHUP sent by another program
    ctrl_c, // the input a terminal left in non-canonical mode (stty -icanon); Ctrl-C typed
    reset,  // the input a socket whose peer resets the connection: a read error
};

struct CasoCorte {
    const char* nome;
    std::vector<std::pair<std::string, std::string>> antes; // prompts and their whole answers
    const char* pergunta;                                   // the prompt whose answer is cut
    const char* pedaco;                                     // what of that answer is typed
    int sinal;                                              // for Corte::sinal
};

void PrintTo(const CasoCorte& caso, std::ostream* destino) {
    *destino << caso.nome;
}

void PrintTo(Corte corte, std::ostream* destino) {
    constexpr const char* CORTES[] = {"a signal", "Ctrl-C", "a reset"};
    *destino << CORTES[static_cast<int>(corte)];
}

// Every prompt of the dialogue, each with a piece of its answer.
std::vector<CasoCorte> casos() {
    return {
        {"TheOptionOneOfTwelve", {}, "Opcao: ", "1", SIGTERM},
        {"ThePlantIdOfANewPlant", {{"Opcao: ", "2"}}, "ID da planta: ", "3", SIGINT},
        {"TheName", {{"Opcao: ", "2"}, {"ID da planta: ", "3"}}, "Nome: ", "Sal", SIGHUP},
        {"TheSpecies",
         {{"Opcao: ", "2"}, {"ID da planta: ", "3"}, {"Nome: ", "Salsa"}},
         "Espécie: ",
         "Petroselinum",
         SIGTERM},
        {"ThePlantingDate",
         {{"Opcao: ", "2"}, {"ID da planta: ", "3"}, {"Nome: ", "Salsa"}, {"Espécie: ", "P. c."}},
         "Data de plantio (DD/MM/AAAA): ",
         "01/03",
         SIGINT},
        {"TheWateringInterval",
         {{"Opcao: ", "2"},
          {"ID da planta: ", "3"},
          {"Nome: ", "Salsa"},
          {"Espécie: ", "P. c."},
          {"Data de plantio (DD/MM/AAAA): ", "01/03/2026"}},
         "Intervalo de rega (dias): ",
         "1",
         SIGHUP},
        {"ThePlantOfAWatering", {{"Opcao: ", "3"}}, "ID da planta: ", "1", SIGTERM},
        {"TheAmountOfWater",
         {{"Opcao: ", "3"}, {"ID da planta: ", "1"}},
         "Quantidade de água (ml): ",
         "25",
         SIGTERM},
        {"TheTaskDescription", {{"Opcao: ", "6"}}, "Descrição da tarefa: ", "Mondar", SIGINT},
        {"ThePlannedDay",
         {{"Opcao: ", "6"}, {"Descrição da tarefa: ", "Mondar a horta"}},
         "Data prevista (timestamp): ",
         "14",
         SIGHUP},
        {"TheTaskToComplete", {{"Opcao: ", "7"}}, "ID da tarefa: ", "2", SIGINT},
    };
}

// The peer goes away at once, discarding what it has: the connection is reset, and the program's
// read fails (ECONNRESET).
void repor_ligacao(int socket) {
    const linger ja{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &ja, sizeof ja);
    close(socket);
}

// The program's session, its input as corte needs it; for Corte::reset, through the connection
// made, whose end the test keeps as the session's keyboard.
Sessao abrir(Corte corte, const std::string& pasta, const LigacaoLocal& ligacao) {
    switch (corte) {
    case Corte::sinal:
        return abrir_com_tubos(pasta);
    case Corte::ctrl_c:
        return abrir_terminal(pasta, [] {
            termios modos{};
            tcgetattr(STDIN_FILENO, &modos);
            modos.c_lflag &= ~static_cast<tcflag_t>(ICANON);
            tcsetattr(STDIN_FILENO, TCSANOW, &modos);
        });
    case Corte::reset:
        break;
    }
    const int programa = ligacao.programa;
    Sessao sessao = abrir_com_tubos(pasta, [programa] { dup2(programa, STDIN_FILENO); });
    close(ligacao.programa);
    close(sessao.escrita);
    sessao.escrita = ligacao.teste;
    return sessao;
}

class RespostaCortada : public apoio::ProgramaNoExemplo,
                        public testing::WithParamInterface<std::tuple<CasoCorte, Corte>> {};

// What a case needs of the machine: to see the program read the piece and wait again; for a
// reset, a connection.
std::vector<apoio::Requisito> requisitos_de(Corte corte) {
    std::vector<apoio::Requisito> requisitos = {apoio::Requisito::nativo,
                                                apoio::Requisito::chamada_visivel,
                                                apoio::Requisito::leituras_visiveis};
    if (corte == Corte::reset) {
        requisitos.push_back(apoio::Requisito::ligacao_local);
    }
    return requisitos;
}

TEST_P(RespostaCortada, IsNoAnswerAndDropsItsCommand) {
    EXIGIR(requisitos_de(std::get<1>(GetParam())));
    const CasoCorte& caso = std::get<0>(GetParam());
    const Corte corte = std::get<1>(GetParam());
    const LigacaoLocal ligacao = corte == Corte::reset ? ligar_localmente() : LigacaoLocal{};
    ASSERT_TRUE(corte != Corte::reset || ligacao.programa >= 0);
    const auto antes = apoio::conteudo_da_pasta("data");
    Sessao sessao = abrir(corte, pasta(), ligacao);
    ASSERT_GT(sessao.filho, 0);
    for (const auto& [pergunta, resposta] : caso.antes) {
        responder(&sessao, pergunta, resposta);
    }
    ASSERT_TRUE(esperar(&sessao, caso.pergunta)) << sessao.ecra;
    const long long lidos = bytes_lidos(sessao.filho);
    const std::string pedaco = caso.pedaco;
    ASSERT_EQ(write(sessao.escrita, pedaco.data(), pedaco.size()),
              static_cast<ssize_t>(pedaco.size()));
    // A terminal discards what it has not yet shown when Ctrl-C is typed: the echo is read first.
    ASSERT_TRUE(corte != Corte::ctrl_c || esperar(&sessao, pedaco)) << sessao.ecra;
    ASSERT_TRUE(
        esperar_leitura_da_entrada(sessao.filho, lidos + static_cast<long long>(pedaco.size())));
    std::string depois = "\n" + std::string(SAIDA);
    int estado = 128 + caso.sinal;
    switch (corte) {
    case Corte::sinal:
        ASSERT_EQ(kill(sessao.filho, caso.sinal), 0);
        break;
    case Corte::ctrl_c:
        ASSERT_EQ(write(sessao.escrita, "\x03", 1), 1);
        depois = pedaco + "^C" + depois;
        estado = 128 + SIGINT;
        break;
    case Corte::reset:
        repor_ligacao(sessao.escrita);
        sessao.escrita = -1;
        depois = "\nErro: não foi possível ler a entrada.\n" + std::string(SAIDA);
        estado = 1;
        break;
    }
    esperar_pelo_fim(&sessao);
    fechar(&sessao);
    int fim = 0;
    waitpid(sessao.filho, &fim, 0);
    const std::string ecra = sem_retornos(sessao.ecra);
    EXPECT_TRUE(apoio::termina_com(ecra, caso.pergunta + depois)) << ecra;
    EXPECT_EQ(ecra.find("LISTA DE PLANTAS"), std::string::npos) << ecra;
    EXPECT_EQ(apoio::estado_de_saida(fim), estado);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

std::string nome_do_caso(const testing::TestParamInfo<std::tuple<CasoCorte, Corte>>& caso) {
    constexpr const char* CORTES[] = {"BySignal", "ByCtrlCAtANonCanonicalTerminal",
                                      "ByAConnectionReset"};
    return std::string(std::get<0>(caso.param).nome) +
           CORTES[static_cast<int>(std::get<1>(caso.param))];
}

INSTANTIATE_TEST_SUITE_P(CadaPergunta, RespostaCortada,
                         testing::Combine(testing::ValuesIn(casos()),
                                          testing::Values(Corte::sinal, Corte::ctrl_c,
                                                          Corte::reset)),
                         nome_do_caso);

} // namespace
