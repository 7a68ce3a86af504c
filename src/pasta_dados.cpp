// pasta_dados: where the data lives and what a run takes of it: the data paths, and the guard
// that keeps other users' files, other running programs and two paths to one file out.
//
// The guard is three rules, each kept for one data path at a time (recusar_alheio,
// bloquear_pasta_final, recusar_o_mesmo_ficheiro), and taken in turn over every path: whose
// the way to the file is, then the locks, then two paths to one file. Where each path leads
// is resolved once, and kept, with the folders locked, for as long as the run holds them.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "pasta_dados.hpp"

#include "bloqueio_pastas.hpp"
#include "caminhos.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr const char* CAMINHOS[TOTAL_FICHEIROS] = {"data/plantas.csv", "data/regas.csv",
                                                   "data/tarefas.csv"};

// The data folder and the folder of each data file at the end of its links.
static_assert(1 + TOTAL_FICHEIROS <= MAX_PASTAS_BLOQUEADAS);

// What the guard found of each data path: the path with its links followed ("" when they could
// not be), and what it leads to.
struct CaminhoGuardado {
    char* final; // in finais
    bool destino_conhecido;
    Destino destino;
};

CaminhoGuardado guardados[TOTAL_FICHEIROS];

// The paths with their links followed, each right after the one before it, written once each and
// in order by abrir_pasta_dados: each still has room for the longest path, and the usual short
// ones share one page. A path written again must be the last one, or take room of its own.
char finais[TOTAL_FICHEIROS * CAPACIDADE_CAMINHO];

// The folders locked besides the data folder, by name, so that the usual case, every file in
// data, opens nothing more.
char pastas_bloqueadas[TOTAL_FICHEIROS][CAPACIDADE_CAMINHO];
int total_bloqueadas = 0;

// Nothing of another user's is used, lest a link of theirs lead the program to a file they
// may not read, or their folder let them swap a file under it.
bool recusar_alheio(const char* caminho, bool com_pasta) {
    static char alheio[CAPACIDADE_CAMINHO];
    if (procurar_alheio(caminho, com_pasta, alheio) == 0) {
        return true;
    }
    printf("Erro: %s pertence a outro utilizador; o programa não o usa.\n", alheio);
    return false;
}

bool bloquear(const char* pasta) {
    switch (bloquear_pasta(pasta)) {
    case Bloqueio::tomado:
    case Bloqueio::sem_pasta:
        return true;
    case Bloqueio::ocupado:
        puts("Erro: a pasta data já está a ser usada por outra execução do programa.");
        return false;
    case Bloqueio::impossivel:
        break;
    }
    printf("Erro: não foi possível bloquear a pasta %s.\n", pasta);
    return false;
}

bool ja_bloqueada(const char* pasta) {
    if (strcmp(pasta, PASTA_DADOS) == 0) {
        return true;
    }
    for (int i = 0; i < total_bloqueadas; ++i) {
        if (strcmp(pastas_bloqueadas[i], pasta) == 0) {
            return true;
        }
    }
    return false;
}

// The folder of a data file at the end of its links: two programs whose data folders link into
// one shared folder must not both write there. A path whose links cannot be followed has no
// folder to lock.
bool bloquear_pasta_final(const CaminhoGuardado& guardado) {
    if (guardado.final[0] == '\0') {
        return true;
    }
    char* const pasta = pastas_bloqueadas[total_bloqueadas];
    obter_pasta(guardado.final, pasta);
    if (ja_bloqueada(pasta)) {
        return true;
    }
    if (!bloquear(pasta)) {
        return false;
    }
    ++total_bloqueadas;
    return true;
}

// Two data paths that are one file would have each save of one table replace the other's,
// also when that file is yet to be created: the path of this index against those before it.
bool recusar_o_mesmo_ficheiro(int indice) {
    const CaminhoGuardado& este = guardados[indice];
    for (int outro = 0; outro < indice; ++outro) {
        const CaminhoGuardado& anterior = guardados[outro];
        if (este.destino_conhecido && anterior.destino_conhecido &&
            mesmo_destino(anterior.destino, este.destino) != 0) {
            printf("Erro: %s e %s são o mesmo ficheiro.\n", CAMINHOS[outro], CAMINHOS[indice]);
            return false;
        }
    }
    return true;
}

void guardar_caminho(int indice) {
    CaminhoGuardado& guardado = guardados[indice];
    guardado.final = indice == 0 ? finais : strchr(guardados[indice - 1].final, '\0') + 1;
    if (resolver_ligacoes(CAMINHOS[indice], guardado.final) == 0) {
        guardado.final[0] = '\0';
    }
}

void conhecer_destino(int indice) {
    CaminhoGuardado& guardado = guardados[indice];
    guardado.destino_conhecido =
        guardado.final[0] != '\0' && obter_destino(guardado.final, &guardado.destino) != 0;
}

bool recusar_alheios() {
    return recusar_alheio(PASTA_DADOS, false) &&
           std::all_of(std::begin(CAMINHOS), std::end(CAMINHOS),
                       [](const char* caminho) { return recusar_alheio(caminho, true); });
}

bool bloquear_pastas() {
    return bloquear(PASTA_DADOS) &&
           std::all_of(std::begin(guardados), std::end(guardados), bloquear_pasta_final);
}

bool recusar_ficheiros_repetidos() {
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        conhecer_destino(i);
    }
    for (int i = 1; i < TOTAL_FICHEIROS; ++i) {
        if (!recusar_o_mesmo_ficheiro(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

const char* caminho_dados(FicheiroDados ficheiro) {
    return CAMINHOS[ficheiro];
}

int abrir_pasta_dados() {
    total_bloqueadas = 0;
    if (!recusar_alheios()) {
        return 0;
    }
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        guardar_caminho(i);
    }
    if (!bloquear_pastas() || !recusar_ficheiros_repetidos()) {
        fechar_pasta_dados();
        return 0;
    }
    return 1;
}

void fechar_pasta_dados() {
    libertar_pastas();
    total_bloqueadas = 0;
}
