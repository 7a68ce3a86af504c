// Test support: standard input from real files, standard output captured, and a scratch
// working directory.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace apoio {

// Makes standard input read these bytes from a real file, from its start.
void usar_entrada(const std::string& bytes);

// What remains unread on standard input.
std::string resto_da_entrada();

// Runs accao and returns everything it wrote to standard output.
std::string capturar_saida(const std::function<void()>& accao);

// Bytes of a file; empty when it cannot be read.
std::string ler_ficheiro(const std::string& caminho);
bool existe(const std::string& caminho);
void escrever_ficheiro(const std::string& caminho, const std::string& bytes);

// What one run of the program left: its standard output and error, and how it ended (the exit
// status, or 128 + the signal that killed it).
struct Execucao {
    std::string saida;
    std::string erros;
    int estado;
};

// Runs the built program in pasta with these bytes as its standard input, read from a real file.
// preparar runs in the child just before the program starts (limits, signal dispositions);
// envoltorio, when given, is a command that runs the program (strace and its options, say): the
// program's path is added as its last argument.
Execucao executar_programa(const std::string& pasta, const std::string& entrada,
                           const std::function<void()>& preparar = {},
                           const std::vector<std::string>& envoltorio = {});

// The path of the built program.
std::string programa();

// Every entry under a directory, its path from there ("sub/x.csv") to its bytes: "<pasta>" for a
// directory, "<ligação> alvo" for a link (not followed), "<especial>" for a FIFO or a device.
// Empty when the directory does not exist.
std::map<std::string, std::string> conteudo_da_pasta(const std::string& pasta);

// A fresh directory that is the working directory while the object lives.
class PastaTemporaria {
  public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::string& caminho() const {
        return caminho_;
    }

  private:
    std::string caminho_;
    std::string anterior_;
};

} // namespace apoio
