// A run for substituicao_ficheiros_test to watch under strace, since the order of renames and
// syncs is seen only in the calls a process makes. In its working folder it replaces a/x, a/y,
// b/z and a/w through the folders a and b held open, committed as one group in that order, then
// syncs what exists: the files a/x and b/z (opened through ligacao, a link to it), the folders a
// and b, and the working folder. Exits 0 when every step reported success and every replacement
// ended in place and durable, 1 otherwise; prints nothing.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/substituicao_ficheiros.hpp"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TOTAL = 4;
// Each file by its folder (0: a, 1: b) and its name there.
const int PASTAS[TOTAL] = {0, 0, 1, 0};
const char* const NOMES[TOTAL] = {"x", "y", "z", "w"};

Substituicao substituicoes[TOTAL];
int pastas[2];

bool substituir_em_grupo() {
    Substituicao* ordem[TOTAL];
    for (int i = 0; i < TOTAL; ++i) {
        if (!iniciar_substituicao(&substituicoes[i], pastas[PASTAS[i]], NOMES[i], nullptr) ||
            !escrever_substituicao(&substituicoes[i], NOMES[i], strlen(NOMES[i])) ||
            !sincronizar_substituicao(&substituicoes[i])) {
            return false;
        }
        ordem[i] = &substituicoes[i];
    }
    FalhaGrupo falha{};
    if (!concluir_grupo(ordem, TOTAL, &falha)) {
        return false;
    }
    return std::all_of(std::begin(substituicoes), std::end(substituicoes),
                       [](const Substituicao& s) { return s.renomeada && s.duradoura; });
}

bool sincronizar_o_que_existe() {
    if (symlink("b/z", "ligacao") != 0) {
        return false;
    }
    const int ficheiros[] = {open("a/x", O_RDONLY | O_CLOEXEC),
                             open("ligacao", O_RDONLY | O_CLOEXEC)};
    int falha = 0;
    return ficheiros[0] >= 0 && ficheiros[1] >= 0 &&
           sincronizar_existentes(ficheiros, 2, pastas, 2, true, &falha);
}

} // namespace

int main() {
    if (mkdir("a", 0755) != 0 || mkdir("b", 0755) != 0) {
        return 1;
    }
    pastas[0] = open("a", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    pastas[1] = open("b", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return pastas[0] >= 0 && pastas[1] >= 0 && substituir_em_grupo() && sincronizar_o_que_existe()
               ? 0
               : 1;
}
