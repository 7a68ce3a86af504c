// Test support: the program driven through a dialogue, each answer typed only once its prompt is
// on the screen, at a pseudo-terminal or through pipes.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "apoio.hpp"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// A running program, what it has put on the screen, and where the test types its answers.
struct Sessao {
    int leitura = -1;
    int escrita = -1;
    pid_t filho = -1;
    std::string ecra;
    size_t visto = 0; // what the test has already waited for ends here
};

// The program at a pseudo-terminal, as a user runs it, in the working directory pasta. preparar,
// when given, runs in the child just before the program starts (the terminal's modes, say).
Sessao abrir_terminal(const std::string& pasta, const std::function<void()>& preparar = {});

// The program driven by another program through pipes, where its output is fully buffered.
// preparar, when given, runs in the child just before the program starts (limits, say). filho is
// not above 0 when the pipes or the child could not be made.
Sessao abrir_com_tubos(const std::string& pasta, const std::function<void()>& preparar = {});

// A TCP connection on the loopback, to be a program's standard input: the program's end and the
// test's. Both are -1 when it cannot be made.
struct LigacaoLocal {
    int programa = -1;
    int teste = -1;
};
LigacaoLocal ligar_localmente();

// Closes the test's side of the screen and of the keyboard.
void fechar(Sessao* sessao);

// Reads the screen until texto appears after what was seen before. False when it does not come
// within a few seconds or the program closes the terminal first.
bool esperar(Sessao* sessao, const std::string& texto);

// Reads the screen until the program closes its side of it, keeping what it shows.
void esperar_pelo_fim(Sessao* sessao);

// A terminal writes each newline as a carriage return and a line feed: the screen with each such
// pair a newline again.
std::string sem_retornos(const std::string& ecra);

// The bytes the process has read so far, from any file (rchar of /proc/PID/io); -1 when they
// cannot be known.
long long bytes_lidos(pid_t processo);

// Waits until the process has read at least lidos bytes (bytes_lidos), has taken every byte
// written into the pipe whose write end is escrita (-1: none to watch), and sleeps in its wait for
// more input: a read of its standard input, or the poll or select before one. Made so, a pause in
// the input is one the reader meets, however fast or slow the machine. False when that does not
// come within ten seconds, or cannot be seen. Needs /proc/PID/syscall of the process and the
// host's system call numbers (Requisito::chamada_visivel, Requisito::nativo).
bool esperar_leitura_da_entrada(pid_t processo, long long lidos = 0, int escrita = -1);

// Ends the program's input, waits for it to end, and returns what it showed and how it ended.
apoio::Execucao acabar(Sessao* sessao);

// Waits for the prompt, checks that the program now waits with the prompt last on the screen,
// and only then types the answer. Fails the test (fatally) when the prompt does not come.
void responder(Sessao* sessao, const std::string& pergunta, const std::string& resposta);

// One turn of a dialogue with a program that is left running: once texto is on its screen,
// another program acts (agir, when given), and then the answers are typed.
struct Vez {
    std::string texto;
    std::function<void()> agir;
    std::string respostas;
};

// Runs the program in pasta through pipes, turn by turn, and returns all it showed and how it
// ended. preparar is as for abrir_com_tubos.
apoio::Execucao conversar(const std::string& pasta, const std::vector<Vez>& vezes,
                          const std::function<void()>& preparar = {});
