// Loading and saving the three data files with the tables filled to 0, 25, 50 and 100% of their
// capacities, in a scratch folder of the temporary directory. The program's messages go to
// /dev/null while a benchmark runs.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/pasta_dados.hpp"
#include "ficheiros_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const char* const FICHEIROS[] = {"data/plantas.csv", "data/regas.csv", "data/tarefas.csv"};

// Standard output to /dev/null for as long as it lives.
class SemSaida {
  public:
    SemSaida() : original_(dup(STDOUT_FILENO)) {
        fflush(stdout);
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(nulo, STDOUT_FILENO);
        close(nulo);
    }
    ~SemSaida() {
        fflush(stdout);
        dup2(original_, STDOUT_FILENO);
        close(original_);
    }
    SemSaida(const SemSaida&) = delete;
    SemSaida& operator=(const SemSaida&) = delete;

  private:
    int original_;
};

// A scratch working directory with data/, removed at the end of the run.
class Pasta {
  public:
    Pasta() {
        std::string modelo = (fs::temp_directory_path() / "hortivante-bench-XXXXXX").string();
        if (mkdtemp(modelo.data()) == nullptr) {
            abort();
        }
        caminho_ = modelo;
        anterior_ = fs::current_path();
        fs::current_path(caminho_);
        fs::create_directory("data");
    }
    // The folders its saves locked are given up with it: a run holds only a few.
    ~Pasta() {
        fechar_pasta_dados();
        fs::current_path(anterior_);
        std::error_code ignorado;
        fs::remove_all(caminho_, ignorado);
    }
    Pasta(const Pasta&) = delete;
    Pasta& operator=(const Pasta&) = delete;

  private:
    fs::path caminho_;
    fs::path anterior_;
};

// Fills the tables to this percentage of their capacities, with texts of a typical length.
void preencher(int percentagem) {
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
    const int plantas = MAX_PLANTAS * percentagem / 100;
    for (int id = 1; id <= plantas; ++id) {
        const std::string nome = "Planta " + std::to_string(id);
        adicionar_planta(id, nome.c_str(), "Especie comum", "10/05/2026", id % 7 + 1, 90);
    }
    for (int i = 0; plantas > 0 && i < MAX_REGAS * percentagem / 100; ++i) {
        registrar_rega(i % plantas + 1, 50 + i % 50, 250 + i);
    }
    for (int i = 0; i < MAX_TAREFAS * percentagem / 100; ++i) {
        const std::string descricao = "Tarefa de cuidado numero " + std::to_string(i);
        criar_tarefa(descricao.c_str(), 100 + i);
        if (i % 2 == 0) {
            concluir_tarefa(i + 1);
        }
    }
}

void remover_ficheiros() {
    for (const char* caminho : FICHEIROS) {
        unlink(caminho);
    }
}

void carregar(benchmark::State& estado) {
    Pasta pasta;
    SemSaida sem_saida;
    preencher(static_cast<int>(estado.range(0)));
    remover_ficheiros();
    guardar_dados();
    while (estado.KeepRunning()) {
        inicializar_plantas();
        inicializar_regas();
        inicializar_tarefas();
        benchmark::DoNotOptimize(carregar_dados());
    }
}

// Every file written, as every save was before a save learned to skip unchanged files.
void guardar_tudo(benchmark::State& estado) {
    Pasta pasta;
    SemSaida sem_saida;
    preencher(static_cast<int>(estado.range(0)));
    while (estado.KeepRunning()) {
        estado.PauseTiming();
        remover_ficheiros();
        estado.ResumeTiming();
        benchmark::DoNotOptimize(guardar_dados());
    }
}

// A save after a command that changed nothing: every table formatted and compared, no file written.
void guardar_sem_alteracoes(benchmark::State& estado) {
    Pasta pasta;
    SemSaida sem_saida;
    preencher(static_cast<int>(estado.range(0)));
    guardar_dados();
    while (estado.KeepRunning()) {
        benchmark::DoNotOptimize(guardar_dados());
    }
}

void percentagens(benchmark::internal::Benchmark* benchmark) {
    for (const int percentagem : {0, 25, 50, 100}) {
        benchmark->Arg(percentagem);
    }
    benchmark->ArgName("percentagem");
}

BENCHMARK(carregar)->Apply(percentagens);
BENCHMARK(guardar_tudo)->Apply(percentagens)->Unit(benchmark::kMicrosecond);
BENCHMARK(guardar_sem_alteracoes)->Apply(percentagens);

} // namespace

BENCHMARK_MAIN();
