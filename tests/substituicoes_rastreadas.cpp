// A run for substituicao_ficheiros_test to watch under strace, since the order of renames and
// syncs is seen only in the calls a process makes. In its working folder it replaces a/x, a/y,
// b/z and a/w, committed as one group in that order, then syncs what exists: a/x, ligacao (a link
// to b/z) and the folders a and ".". Exits 0 when every step reported success and every
// replacement ended in place and durable, 1 otherwise; prints nothing.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "substituicao_ficheiros.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TOTAL = 4;
const char* const CAMINHOS[TOTAL] = {"a/x", "a/y", "b/z", "a/w"};

Substituicao substituicoes[TOTAL];

bool substituir_em_grupo() {
    Substituicao* ordem[TOTAL];
    for (int i = 0; i < TOTAL; ++i) {
        if (iniciar_substituicao(&substituicoes[i], CAMINHOS[i], nullptr) == 0 ||
            escrever_substituicao(&substituicoes[i], CAMINHOS[i], strlen(CAMINHOS[i])) == 0 ||
            fechar_substituicao(&substituicoes[i]) == 0) {
            return false;
        }
        ordem[i] = &substituicoes[i];
    }
    FalhaGrupo falha{};
    if (concluir_grupo(ordem, TOTAL, &falha) == 0) {
        return false;
    }
    return std::all_of(std::begin(substituicoes), std::end(substituicoes),
                       [](const Substituicao& s) { return s.renomeada && s.duradoura; });
}

bool sincronizar_o_que_existe() {
    const char* const ficheiros[] = {"a/x", "ligacao"};
    const char* const pastas[] = {"a", "."};
    char falha[CAPACIDADE_CAMINHO];
    return symlink("b/z", "ligacao") == 0 &&
           sincronizar_existentes(ficheiros, 2, pastas, 2, falha) != 0;
}

} // namespace

int main() {
    if (mkdir("a", 0755) != 0 || mkdir("b", 0755) != 0) {
        return 1;
    }
    return substituir_em_grupo() && sincronizar_o_que_existe() ? 0 : 1;
}
