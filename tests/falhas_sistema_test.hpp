// The fixture that the tests of the program's failing system calls share: the example data set,
// and the program run with calls made to fail under strace (-e inject).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "apoio.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

inline constexpr const char* TAREFA_CRIADA = "Tarefa criada com sucesso!\n";

class FalhasSistema : public apoio::ProgramaNoExemplo {
  protected:
    static void precisar_de_strace() {
        if (!apoio::ha_ferramenta("strace")) {
            GTEST_SKIP() << "needs strace, to make a system call fail";
        }
    }

    // strace with these options, quiet, its trace thrown away: what it is for is the failures it
    // injects. LeakSanitizer cannot run under ptrace; the sanitizer build's other checks can.
    static std::vector<std::string> sob_strace(const std::vector<std::string>& opcoes) {
        std::vector<std::string> comando = {
            "strace", "-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", "/dev/null"};
        comando.insert(comando.end(), opcoes.begin(), opcoes.end());
        return comando;
    }

    // The program run with these calls failing (strace -e inject=... and -P options).
    apoio::Execucao executar_com_falha(const std::string& entrada,
                                       const std::vector<std::string>& opcoes) const {
        return executar(entrada, {}, sob_strace(opcoes));
    }
};
