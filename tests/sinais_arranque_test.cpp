// The start-up, on the real program: a data file that another program keeps appending to is read
// only as far as it was when opened, and a signal that ends the session before the first menu ends
// the program at once, by that signal, saving nothing, whatever the load or its copy was doing.
//
// The load is held in the middle of the waterings file by its own output: every record of it is a
// watering of a plant that does not exist, whose refusal the program prints, and the test stops
// reading that output once the first refusal has come. The program then soon sleeps in a write
// with most of the file still unread, and the test acts.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"
#include "sessao.hpp"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using apoio::FICHEIRO_PLANTAS;
using apoio::FICHEIRO_REGAS;
using apoio::FICHEIRO_TAREFAS;

// A watering of a plant that no file holds, and what the load prints of it.
constexpr const char* REGA_ORFA = "1,99,100,5\n";
constexpr const char* RECUSA_ORFA = "Erro: planta com ID 99 não encontrada\n";

// Many times the output that the pipe and the program's buffer hold: the load is far from the end
// of the file when that output stops it.
constexpr int REGAS_ORFAS = 50000;
// What the other program appends: some three megabytes.
constexpr int REGAS_ACRESCENTADAS = 300000;

std::string repetir(const std::string& linha, int vezes) {
    std::string texto;
    texto.reserve(linha.size() * static_cast<size_t>(vezes));
    for (int i = 0; i < vezes; ++i) {
        texto += linha;
    }
    return texto;
}

size_t contar(const std::string& texto, const std::string& parte) {
    size_t total = 0;
    for (size_t i = texto.find(parte); i != std::string::npos; i = texto.find(parte, i + 1)) {
        ++total;
    }
    return total;
}

// What a failure shows of megabytes of output: its last lines.
std::string fim_de(const std::string& texto) {
    return texto.substr(texto.size() < 2000 ? 0 : texto.size() - 2000);
}

// Equal bytes; a difference is told by sizes and where it begins, not by megabytes of text.
testing::AssertionResult iguais(const std::string& obtido, const std::string& esperado) {
    if (obtido == esperado) {
        return testing::AssertionSuccess();
    }
    size_t i = 0;
    while (i < obtido.size() && i < esperado.size() && obtido[i] == esperado[i]) {
        ++i;
    }
    return testing::AssertionFailure() << obtido.size() << " bytes, expected " << esperado.size()
                                       << "; they differ from byte " << i;
}

// The same for every file of a folder.
testing::AssertionResult iguais(const std::map<std::string, std::string>& obtida,
                                const std::map<std::string, std::string>& esperada) {
    if (obtida == esperada) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult falha = testing::AssertionFailure();
    for (const auto& [nome, bytes] : obtida) {
        const auto outro = esperada.find(nome);
        falha << nome << ": "
              << (outro == esperada.end() ? "unexpected"
                                          : static_cast<const char*>(
                                                iguais(bytes, outro->second) ? "equal" : "differs"))
              << "; ";
    }
    for (const auto& [nome, bytes] : esperada) {
        if (obtida.count(nome) == 0) {
            falha << nome << ": missing; ";
        }
    }
    return falha;
}

class Arranque : public apoio::ProgramaNoExemplo {
  protected:
    // The example's waterings, then the many of a plant that does not exist.
    void SetUp() override {
        ProgramaNoExemplo::SetUp();
        regas_ = apoio::exemplo("regas.csv") + repetir(REGA_ORFA, REGAS_ORFAS);
        apoio::escrever_ficheiro(FICHEIRO_REGAS, regas_);
    }

    // Starts the program and reads its output until the first refusal of the waterings: the load
    // is then under way in that file, which it opened, and soon held.
    Sessao abrir_e_deter() {
        Sessao sessao = abrir_com_tubos(pasta());
        EXPECT_GT(sessao.filho, 0);
        EXPECT_TRUE(esperar(&sessao, RECUSA_ORFA)) << fim_de(sessao.ecra);
        return sessao;
    }

    std::string regas_;
};

// Another program appends three megabytes to the waterings file while the load reads it: the load
// takes what the file held when it was opened, and its copy that much; the next save finds the
// file changed, copies it as the other program left it, and only then replaces it.
TEST_F(Arranque, AFileThatGrowsDuringTheLoadIsReadAsItWasWhenOpened) {
    Sessao sessao = abrir_e_deter();
    ASSERT_GT(sessao.filho, 0);
    const std::string acrescento = repetir(REGA_ORFA, REGAS_ACRESCENTADAS);
    fflush(nullptr);
    const pid_t outro = fork();
    if (outro == 0) {
        const int ficheiro = open(FICHEIRO_REGAS, O_WRONLY | O_APPEND);
        for (size_t feito = 0; ficheiro >= 0 && feito < acrescento.size(); feito += 65536) {
            const size_t pedaco = std::min<size_t>(65536, acrescento.size() - feito);
            if (write(ficheiro, acrescento.data() + feito, pedaco) !=
                static_cast<ssize_t>(pedaco)) {
                _exit(1);
            }
        }
        _exit(ficheiro >= 0 ? 0 : 1);
    }
    ASSERT_GT(outro, 0);
    int estado = 0;
    ASSERT_EQ(waitpid(outro, &estado, 0), outro);
    ASSERT_EQ(apoio::estado_de_saida(estado), 0);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << fim_de(sessao.ecra);
    const std::string carregamento = sessao.ecra;
    EXPECT_EQ(contar(carregamento, RECUSA_ORFA), static_cast<size_t>(REGAS_ORFAS));
    EXPECT_NE(carregamento.find("Aviso: cópia do ficheiro original guardada em "
                                "data/regas.csv.bak\nRegas carregadas: 2\n"),
              std::string::npos);
    EXPECT_TRUE(iguais(apoio::ler_ficheiro("data/regas.csv.bak"), regas_));
    ASSERT_EQ(write(sessao.escrita, "8\n", 2), 2);
    const apoio::Execucao execucao = acabar(&sessao);
    EXPECT_EQ(fim_de(execucao.saida.substr(carregamento.size())),
              "Aviso: data/regas.csv foi alterado por outro programa; cópia guardada em "
              "data/regas.csv.bak.1\n" +
                  std::string(apoio::SAIDA));
    EXPECT_EQ(execucao.estado, 0);
    EXPECT_TRUE(iguais(apoio::ler_ficheiro("data/regas.csv.bak.1"), regas_ + acrescento));
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_REGAS), apoio::exemplo("regas.csv"));
}

// SIGINT while the load reads the waterings, after the plants' copy was made: the program ends at
// once by the signal, with no menu and no save. The plants' copy stays; the waterings, whose load
// never ended, get none.
TEST_F(Arranque, ASignalDuringTheLoadEndsTheProgramByItAndSavesNothing) {
    const std::string plantas =
        apoio::exemplo("plantas.csv") + "2,Repetida,Outra,01/01/2026,1,100\n";
    apoio::escrever_ficheiro(FICHEIRO_PLANTAS, plantas);
    const auto antes = apoio::conteudo_da_pasta("data");
    Sessao sessao = abrir_e_deter();
    ASSERT_GT(sessao.filho, 0);
    ASSERT_EQ(kill(sessao.filho, SIGINT), 0);
    const apoio::Execucao execucao = acabar(&sessao);
    EXPECT_EQ(execucao.estado, 128 + SIGINT);
    EXPECT_NE(execucao.saida.find("Aviso: cópia do ficheiro original guardada em "
                                  "data/plantas.csv.bak\n"),
              std::string::npos);
    EXPECT_EQ(execucao.saida.find("Regas carregadas"), std::string::npos);
    EXPECT_EQ(execucao.saida.find("HORTIVANTE"), std::string::npos);
    std::map<std::string, std::string> depois = antes;
    depois["plantas.csv.bak"] = plantas;
    EXPECT_TRUE(iguais(apoio::conteudo_da_pasta("data"), depois));
}

// SIGINT as the load's copy of the waterings (hundreds of kilobytes, refused records all) reads
// its first block: the copy, cut at its next block, leaves nothing, and the program ends by the
// signal.
TEST_F(Arranque, ASignalDuringTheLoadsCopyLeavesNoCopyAndEndsTheProgramByIt) {
    // Under an emulator, the calls strace counts are the emulator's.
    EXIGIR(apoio::Requisito::nativo, apoio::Requisito::rastrear);
    // Which of the run's pread64 calls is the copy's first (the loader reads libraries so too).
    executar("8\n", {}, apoio::sob_strace({"-e", "trace=pread64"}));
    int vez = 0;
    bool achada = false;
    for (const apoio::Chamada& chamada : apoio::ler_rastro("rastro")) {
        ++vez;
        achada = apoio::relativo_a(apoio::descritor(chamada.argumentos[0]).caminho, pasta()) ==
                 FICHEIRO_REGAS;
        if (achada) {
            break;
        }
    }
    std::filesystem::remove("rastro");
    ASSERT_TRUE(achada) << "the copy never read the waterings";
    recomecar();
    apoio::escrever_ficheiro(FICHEIRO_REGAS, regas_);
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao =
        executar("8\n", {},
                 apoio::sob_strace({"-e", "trace=pread64", "-e",
                                    "inject=pread64:signal=SIGINT:when=" + std::to_string(vez)},
                                   "/dev/null"));
    EXPECT_EQ(execucao.estado, 128 + SIGINT);
    EXPECT_TRUE(apoio::termina_com(execucao.saida, RECUSA_ORFA)) << fim_de(execucao.saida);
    EXPECT_EQ(execucao.saida.find("cópia"), std::string::npos);
    EXPECT_EQ(execucao.saida.find("Regas carregadas"), std::string::npos);
    EXPECT_TRUE(iguais(apoio::conteudo_da_pasta("data"), antes));
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_TAREFAS), apoio::exemplo("tarefas.csv"));
}

} // namespace
