// pasta_dados: where the data lives and what a run takes of it: the data paths, and the guard
// that keeps other users' files, other running programs and two paths to one file out.
//
// The guard is three rules, each kept for one data path at a time (julgar_dono, bloquear_pasta,
// procurar_repetido), and taken in turn over every path at start-up: whose the way to the file
// is, then the locks, then two paths to one file. Where each path leads is resolved then, and
// kept, with the folders locked, for as long as the run holds them. A save resolves the path of
// each file it is about to replace again and judges the new way by the same three rules, so that
// a link made during the session cannot lead it where the start-up would not have let it run.
//
// A way that cannot be looked at (an error other than finding nothing) is neither accepted nor
// refused at start-up: the path is marked, passed over by the rules after it, and its load fails
// where it would begin, as for any file that exists but cannot be read.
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

// What the guard found of each data path: the path with its links followed, and what it leads
// to.
struct CaminhoGuardado {
    char final[CAPACIDADE_CAMINHO];
    bool destino_conhecido;
    Destino destino;
    bool ilegivel; // a step of its way could not be looked at: nothing else is known of it
};

CaminhoGuardado guardados[TOTAL_FICHEIROS];

// A data path as a save finds it again, and another one it is compared with: static, as each
// is large.
CaminhoGuardado revisto;
CaminhoGuardado outro_revisto;

// The folders locked besides the data folder, by name, so that the usual case, every file in
// data, opens nothing more at start-up.
char pastas_bloqueadas[TOTAL_FICHEIROS][CAPACIDADE_CAMINHO];
int total_bloqueadas = 0;

// What one rule found of one path.
enum class Juizo {
    aceite,
    recusado,
    ilegivel, // a step could not be looked at
};

// Nothing of another user's is used, lest a link of theirs lead the program to a file they
// may not read, or their folder let them swap a file under it. The step refused goes to alheio.
Juizo julgar_dono(const char* caminho, bool com_pasta, char* alheio) {
    const int procura = procurar_alheio(caminho, com_pasta, alheio);
    if (procura == 0) {
        return Juizo::aceite;
    }
    return procura > 0 ? Juizo::recusado : Juizo::ilegivel;
}

// Where the data path of this index leads, its links followed. False when a step of the way
// cannot be looked at.
bool guardar_caminho(int indice, CaminhoGuardado* guardado) {
    guardado->destino_conhecido = false;
    guardado->ilegivel = resolver_ligacoes(CAMINHOS[indice], guardado->final) == 0;
    return !guardado->ilegivel;
}

// What the resolved path leads to. False when it cannot be looked at.
bool conhecer_destino(CaminhoGuardado* guardado) {
    const int obtido = obter_destino(guardado->final, &guardado->destino);
    guardado->destino_conhecido = obtido > 0;
    guardado->ilegivel = obtido < 0;
    return !guardado->ilegivel;
}

// Two data paths that are one file would have each save of one table replace the other's,
// also when that file is yet to be created: este against the path of outro.
bool repetido(const CaminhoGuardado& este, const CaminhoGuardado& outro) {
    return !este.ilegivel && !outro.ilegivel && este.destino_conhecido && outro.destino_conhecido &&
           mesmo_destino(outro.destino, este.destino) != 0;
}

// The first index before ate whose path leads where este does, else -1.
int procurar_repetido(const CaminhoGuardado& este, int ate) {
    for (int outro = 0; outro < ate; ++outro) {
        if (repetido(este, guardados[outro])) {
            return outro;
        }
    }
    return -1;
}

// The start-up's form of each rule: a refusal is printed, a way that cannot be looked at marked.

bool recusar_alheio(const char* caminho, bool com_pasta, CaminhoGuardado* guardado) {
    static char alheio[CAPACIDADE_CAMINHO];
    const Juizo juizo = julgar_dono(caminho, com_pasta, alheio);
    if (juizo == Juizo::ilegivel) {
        guardado->ilegivel = true;
    }
    if (juizo != Juizo::recusado) {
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
// one shared folder must not both write there.
bool bloquear_pasta_final(const CaminhoGuardado& guardado) {
    if (guardado.ilegivel) {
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

bool recusar_o_mesmo_ficheiro(int indice) {
    const int outro = procurar_repetido(guardados[indice], indice);
    if (outro < 0) {
        return true;
    }
    printf("Erro: %s e %s são o mesmo ficheiro.\n", CAMINHOS[outro], CAMINHOS[indice]);
    return false;
}

bool recusar_alheios() {
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (!recusar_alheio(CAMINHOS[i], true, &guardados[i])) {
            return false;
        }
    }
    return true;
}

bool bloquear_pastas() {
    return bloquear(PASTA_DADOS) &&
           std::all_of(std::begin(guardados), std::end(guardados), bloquear_pasta_final);
}

bool recusar_ficheiros_repetidos() {
    for (CaminhoGuardado& guardado : guardados) {
        if (!guardado.ilegivel) {
            conhecer_destino(&guardado);
        }
    }
    for (int i = 1; i < TOTAL_FICHEIROS; ++i) {
        if (!recusar_o_mesmo_ficheiro(i)) {
            return false;
        }
    }
    return true;
}

// The save's form of the rules, for the path of this index, resolved again into revisto.
bool aceitar_de_novo(int indice) {
    static char alheio[CAPACIDADE_CAMINHO];
    if (julgar_dono(PASTA_DADOS, false, alheio) != Juizo::aceite ||
        julgar_dono(CAMINHOS[indice], true, alheio) != Juizo::aceite ||
        !guardar_caminho(indice, &revisto) || !conhecer_destino(&revisto)) {
        return false;
    }
    // Nothing there yet is no refusal: the save creates the file.
    if (revisto.destino.existe && !S_ISREG(revisto.destino.modo)) {
        return false;
    }
    static char pasta[CAPACIDADE_CAMINHO];
    obter_pasta(revisto.final, pasta);
    // Known by its identity, not its name: a folder put in place of a locked one is not locked.
    const int bloqueada = pasta_bloqueada(pasta);
    if (bloqueada < 0) {
        return false;
    }
    if (bloqueada == 0) {
        const Bloqueio bloqueio = bloquear_pasta(pasta);
        if (bloqueio != Bloqueio::tomado && bloqueio != Bloqueio::sem_pasta) {
            return false;
        }
    }
    // Another path whose way cannot be looked at may lead here as well as anywhere.
    for (int outro = 0; outro < TOTAL_FICHEIROS; ++outro) {
        if (outro != indice &&
            (!guardar_caminho(outro, &outro_revisto) || !conhecer_destino(&outro_revisto) ||
             repetido(revisto, outro_revisto))) {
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
    for (CaminhoGuardado& guardado : guardados) {
        guardado.ilegivel = false;
        guardado.destino_conhecido = false;
    }
    // A data folder that cannot be looked at stops the first load; nothing past it is known.
    if (!recusar_alheio(PASTA_DADOS, false, &guardados[0])) {
        return 0;
    }
    if (guardados[0].ilegivel) {
        return 1;
    }
    if (!recusar_alheios()) {
        return 0;
    }
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (!guardados[i].ilegivel) {
            guardar_caminho(i, &guardados[i]);
        }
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
    for (CaminhoGuardado& guardado : guardados) {
        guardado.ilegivel = false;
    }
}

int caminho_verificado(FicheiroDados ficheiro) {
    return guardados[ficheiro].ilegivel ? 0 : 1;
}

int verificar_caminho(FicheiroDados ficheiro) {
    return aceitar_de_novo(ficheiro) ? 1 : 0;
}
