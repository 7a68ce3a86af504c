// The start-up, on the real program: a data file that another program keeps appending to is read
// only as far as it was when opened, and a signal that ends the session before the first menu ends
// the program at once, by that signal, saving nothing, whatever the load or its copy was doing.
//
// Each case is one data file. The load is held in the middle of it by its own output: nearly every
// record of it is one that its table refuses (a plant already there, a watering of a plant that
// does not exist, a task past the table's capacity), whose refusal the program prints, and the
// test stops reading that output once the first refusal has come. The program then soon sleeps in
// a write with most of the file still unread, and the test acts.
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
#include <vector>

namespace {

// Many times the output that the pipe and the program's buffer hold: the load is far from the end
// of the file when that output stops it.
constexpr int REPETIDAS = 50000;
// What the other program appends: some three megabytes.
constexpr int ACRESCENTADAS = 250000;
// The tasks that a full table takes after the example's two.
constexpr int TAREFAS_QUE_CABEM = 198;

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

// One data file, held in the middle of its load.
struct CasoFicheiro {
    const char* nome;     // "regas.csv"
    const char* registos; // its count line's word: "Regas"
    const char* repetida; // the line repeated after the example's, refused at its load
    const char* recusa;   // what the load prints of it
    int recusadas;        // of REPETIDAS such lines
    const char* anterior; // a line that makes the files before it refused, and so copied
    std::string guardado; // the file that option 8 writes from the table
};

void PrintTo(const CasoFicheiro& caso, std::ostream* destino) {
    *destino << caso.nome;
}

std::string tarefas_cheias() {
    std::string linhas = apoio::exemplo("tarefas.csv");
    for (int id = 3; id < 3 + TAREFAS_QUE_CABEM; ++id) {
        linhas += std::to_string(id) + ",Extra,100,0\n";
    }
    return linhas;
}

std::vector<CasoFicheiro> ficheiros() {
    return {
        {"plantas.csv", "Plantas", "1,Rosa,Rosa sp,10/05/2026,3,100\n",
         "Erro: já existe uma planta com o ID 1\n", REPETIDAS,
         "2,Repetida,Outra,01/01/2026,1,100\n", apoio::exemplo("plantas.csv")},
        {"regas.csv", "Regas", "1,99,100,5\n", "Erro: planta com ID 99 não encontrada\n", REPETIDAS,
         "9,9,100,5\n", apoio::exemplo("regas.csv")},
        {"tarefas.csv", "Tarefas", "3,Extra,100,0\n",
         "Erro: limite máximo de tarefas atingido (200)\n", REPETIDAS - TAREFAS_QUE_CABEM, "",
         tarefas_cheias()},
    };
}

class Arranque : public apoio::ProgramaNoExemplo, public testing::WithParamInterface<CasoFicheiro> {
  protected:
    // The example's records, then many that the table refuses; each file before it with one
    // refused record, so that its copy is made first.
    void SetUp() override {
        ProgramaNoExemplo::SetUp();
        const CasoFicheiro& caso = GetParam();
        for (const CasoFicheiro& antes : ficheiros()) {
            if (std::string(antes.nome) == caso.nome) {
                break;
            }
            apoio::escrever_ficheiro(caminho(antes), apoio::exemplo(antes.nome) + antes.anterior);
        }
        antes_ = apoio::exemplo(caso.nome) + repetir(caso.repetida, REPETIDAS);
        apoio::escrever_ficheiro(caminho(caso), antes_);
    }

    static std::string caminho(const CasoFicheiro& caso) {
        return std::string("data/") + caso.nome;
    }

    // Starts the program and reads its output until the first refusal of the file: the load is
    // then under way in that file, which it opened, and soon held.
    Sessao abrir_e_deter() {
        Sessao sessao = abrir_com_tubos(pasta());
        EXPECT_GT(sessao.filho, 0);
        EXPECT_TRUE(esperar(&sessao, GetParam().recusa)) << fim_de(sessao.ecra);
        return sessao;
    }

    std::string antes_; // the file as the program opens it
};

// Another program appends three megabytes to the file while the load reads it: the load takes
// what the file held when it was opened, and its copy that much; the next save finds the file
// changed, copies it as the other program left it, and only then replaces it.
TEST_P(Arranque, AFileThatGrowsDuringTheLoadIsReadAsItWasWhenOpened) {
    const CasoFicheiro& caso = GetParam();
    Sessao sessao = abrir_e_deter();
    ASSERT_GT(sessao.filho, 0);
    const std::string acrescento = repetir(caso.repetida, ACRESCENTADAS);
    fflush(nullptr);
    const pid_t outro = fork();
    if (outro == 0) {
        const int ficheiro = open(caminho(caso).c_str(), O_WRONLY | O_APPEND);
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
    EXPECT_EQ(contar(carregamento, caso.recusa), static_cast<size_t>(caso.recusadas));
    const std::string copia = caminho(caso) + ".bak";
    EXPECT_NE(carregamento.find("Aviso: cópia do ficheiro original guardada em " + copia + "\n" +
                                caso.registos + " carregadas: "),
              std::string::npos);
    EXPECT_TRUE(iguais(apoio::ler_ficheiro(copia), antes_));
    ASSERT_EQ(write(sessao.escrita, "8\n", 2), 2);
    const apoio::Execucao execucao = acabar(&sessao);
    EXPECT_EQ(fim_de(execucao.saida.substr(carregamento.size())),
              "Aviso: " + caminho(caso) + " foi alterado por outro programa; cópia guardada em " +
                  copia + ".1\n" + std::string(apoio::SAIDA));
    EXPECT_EQ(execucao.estado, 0);
    EXPECT_TRUE(iguais(apoio::ler_ficheiro(copia + ".1"), antes_ + acrescento));
    EXPECT_TRUE(iguais(apoio::ler_ficheiro(caminho(caso)), caso.guardado));
}

// SIGINT while the load reads the file, after the copies of the files before it were made: the
// program ends at once by the signal, with no menu and no save. Those copies stay; the file whose
// load never ended gets none.
TEST_P(Arranque, ASignalDuringTheLoadEndsTheProgramByItAndSavesNothing) {
    const CasoFicheiro& caso = GetParam();
    const auto antes = apoio::conteudo_da_pasta("data");
    Sessao sessao = abrir_e_deter();
    ASSERT_GT(sessao.filho, 0);
    ASSERT_EQ(kill(sessao.filho, SIGINT), 0);
    const apoio::Execucao execucao = acabar(&sessao);
    EXPECT_EQ(execucao.estado, 128 + SIGINT);
    EXPECT_EQ(execucao.saida.find(caso.registos + std::string(" carregadas")), std::string::npos);
    EXPECT_EQ(execucao.saida.find("HORTIVANTE"), std::string::npos);
    std::map<std::string, std::string> depois = antes;
    for (const CasoFicheiro& anterior : ficheiros()) {
        if (std::string(anterior.nome) == caso.nome) {
            break;
        }
        depois[std::string(anterior.nome) + ".bak"] = antes.at(anterior.nome);
        EXPECT_NE(execucao.saida.find("Aviso: cópia do ficheiro original guardada em " +
                                      caminho(anterior) + ".bak\n"),
                  std::string::npos);
    }
    EXPECT_TRUE(iguais(apoio::conteudo_da_pasta("data"), depois));
}

// SIGINT as the load's copy of the file (hundreds of kilobytes, its refused records) reads its
// first block: the copy, cut at its next block, leaves nothing, and the program ends by the
// signal.
TEST_P(Arranque, ASignalDuringTheLoadsCopyLeavesNoCopyAndEndsTheProgramByIt) {
    // Under an emulator, the calls strace counts are the emulator's.
    EXIGIR(apoio::Requisito::nativo, apoio::Requisito::rastrear);
    const CasoFicheiro& caso = GetParam();
    // Which of the run's pread64 calls is the copy's first (the loader reads libraries so too).
    executar("8\n", {}, apoio::sob_strace({"-e", "trace=pread64"}));
    int vez = 0;
    bool achada = false;
    for (const apoio::Chamada& chamada : apoio::ler_rastro("rastro")) {
        ++vez;
        achada = apoio::relativo_a(apoio::descritor(chamada.argumentos[0]).caminho, pasta()) ==
                 caminho(caso);
        if (achada) {
            break;
        }
    }
    std::filesystem::remove("rastro");
    ASSERT_TRUE(achada) << "the copy never read " << caminho(caso);
    // The same files again, none of that run's copies.
    std::filesystem::remove_all("data");
    SetUp();
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao =
        executar("8\n", {},
                 apoio::sob_strace({"-e", "trace=pread64", "-e",
                                    "inject=pread64:signal=SIGINT:when=" + std::to_string(vez)},
                                   "/dev/null"));
    EXPECT_EQ(execucao.estado, 128 + SIGINT);
    EXPECT_TRUE(apoio::termina_com(execucao.saida, caso.recusa)) << fim_de(execucao.saida);
    EXPECT_EQ(execucao.saida.find("cópia do ficheiro original guardada em " + caminho(caso)),
              std::string::npos);
    EXPECT_EQ(execucao.saida.find(caso.registos + std::string(" carregadas")), std::string::npos);
    std::map<std::string, std::string> depois = antes;
    for (const CasoFicheiro& anterior : ficheiros()) {
        if (std::string(anterior.nome) == caso.nome) {
            break;
        }
        depois[std::string(anterior.nome) + ".bak"] = antes.at(anterior.nome);
    }
    EXPECT_TRUE(iguais(apoio::conteudo_da_pasta("data"), depois));
}

INSTANTIATE_TEST_SUITE_P(CadaFicheiro, Arranque, testing::ValuesIn(ficheiros()),
                         [](const testing::TestParamInfo<CasoFicheiro>& caso) {
                             return std::string(caso.param.registos);
                         });

} // namespace
