// Test support: strace run around a command, and its trace read back, by the same options and the
// same rules as rastro_strace.py: every string and every descriptor's path written in hex (-y -xx),
// so that no string holds a comma or a quote and the arguments split at ", ".
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace apoio {

// strace and its options, to run a command under (the command's path is added last): the calls
// of the process and its children go to rastro, in the working folder of the run, as the reader
// below reads them; opcoes follow ("-e", "trace=fsync", say). LeakSanitizer cannot run under
// ptrace; the sanitizer build's other checks can.
std::vector<std::string> sob_strace(const std::vector<std::string>& opcoes,
                                    const std::string& rastro = "rastro");

// One system call of a trace, as strace wrote it: "name(arguments) = result", the arguments
// split at ", ".
struct Chamada {
    std::string nome;
    std::vector<std::string> argumentos;
    std::string retorno;
};

// The Chamada of a call's line, nothing for any other line (a signal, an exit).
std::optional<Chamada> ler_chamada(const std::string& linha);

// Every call of the trace in the file at caminho, in order.
std::vector<Chamada> ler_rastro(const std::string& caminho);

// The names, in order, of the calls of the trace at caminho that strace answered itself (-e
// inject=...:error=): a run that must come out as if such an answer had never come shows by them
// that it came, so that the test fails once the program stops making that call.
std::vector<std::string> injectadas(const std::string& caminho);

// The bytes of a string argument. Throws std::runtime_error for anything else, and for a string
// that strace cut short.
std::string cadeia(const std::string& argumento);

// A descriptor argument or result: its number ("3", or "AT_FDCWD") and the path strace shows for
// it, empty when it shows none. Throws std::runtime_error for anything else.
struct Descritor {
    std::string numero;
    std::string caminho;
};
Descritor descritor(const std::string& argumento);

// caminho taken from the folder pasta: "data/plantas.csv", "." for pasta itself; caminho as it
// stands when it lies outside pasta.
std::string relativo_a(const std::string& caminho, const std::string& pasta);

// The path that an *at call names by a folder's descriptor and a name in it (its arguments as the
// trace gives them), taken from the folder pasta as relativo_a takes it.
std::string caminho_em(const std::string& pasta_argumento, const std::string& nome_argumento,
                       const std::string& pasta);

} // namespace apoio
