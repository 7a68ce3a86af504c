// Test support: standard input from real files, standard output captured, scratch working
// directories, the example data set, and the one runner of the program and of every other
// command a test starts.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "constantes.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace apoio {

// Makes standard input read these bytes from a real file, from its start.
void usar_entrada(const std::string& bytes);

// What remains unread on standard input.
std::string resto_da_entrada();

// What an operation wrote to standard output, and what it returned.
struct Capturada {
    std::string saida;
    int resultado;
    bool operator==(const Capturada&) const = default;
};
void PrintTo(const Capturada& capturada, std::ostream* destino);

// An operation that printed saida and returned 1, or 0.
Capturada sucesso(const std::string& saida);
Capturada recusa(const std::string& saida);

// Runs accao and returns everything it wrote to standard output, with what it returned.
Capturada capturar(const std::function<int()>& accao);

// The same for an action that returns nothing: only what it wrote.
std::string capturar_saida(const std::function<void()>& accao);

// The bytes of one file ("plantas.csv") of a data set of exemplos/, the example data that the
// unit tests, the program's tests, the fuzz targets and the robustness checks share:
// "tudo_regado", the worked example, every plant watered today; "rosa_por_regar", the same
// plants with the Rosa due today, and one watering of the basil.
std::string exemplo(const std::string& ficheiro, const std::string& conjunto = "tudo_regado");

// Writes the three files of that data set into pasta, which must exist.
void escrever_exemplo(const std::string& pasta, const std::string& conjunto = "tudo_regado");

// Bytes of a file; empty when it cannot be read.
std::string ler_ficheiro(const std::string& caminho);
bool existe(const std::string& caminho);
void escrever_ficheiro(const std::string& caminho, const std::string& bytes);

// Appends bytes to the file at caminho, as another program may while the program runs; fails the
// test when it cannot.
void acrescentar(const char* caminho, const std::string& bytes);

// Replaces the file at caminho as an editor saves: a new file of these bytes renamed over it.
void substituir_como_editor(const char* caminho, const std::string& bytes);

// data/plantas.csv becomes a link to data/reais/plantas.csv, which holds the plants.
void ligar_plantas_a_reais();

// Whether texto ends with fim.
bool termina_com(const std::string& texto, const std::string& fim);

// Takes a name in pasta, as a name search must pass it over: "x/" puts a folder at x, "x@" a
// dangling link, and a bare "x" a file holding "copia antiga x".
void ocupar_nome(const std::string& pasta, const std::string& ocupado);

// What one run of a command left: its standard output and error, and how it ended (the exit
// status, or 128 + the signal that killed it).
struct Execucao {
    std::string saida;
    std::string erros;
    int estado;
};

// The exit status of a command that could not be started at all, as a shell gives it.
constexpr int NAO_INICIADO = 127;

// The exit status that a waitpid status stands for, or 128 + the signal that killed the child.
int estado_de_saida(int estado);

// Runs comando (its first word looked up on the PATH) in pasta, with these bytes as its standard
// input, read from a real file, and waits for its end. preparar runs in the child just before the
// command starts (limits, signal dispositions). No run may take more than a minute: a hang fails
// the test instead of the whole suite.
Execucao executar_comando(const std::vector<std::string>& comando, const std::string& pasta = ".",
                          const std::string& entrada = "",
                          const std::function<void()>& preparar = {});

// Runs the built program so. envoltorio, when given, is a command that runs the program (strace
// and its options, say): the program's path is added as its last argument.
Execucao executar_programa(const std::string& pasta, const std::string& entrada,
                           const std::function<void()>& preparar = {},
                           const std::vector<std::string>& envoltorio = {});

// For a child that is about to become comando: enters pasta, arms the minute's alarm and starts
// the command; ends the child with status 125 when it cannot enter pasta, NAO_INICIADO when the
// command cannot be started.
[[noreturn]] void iniciar_no_filho(const std::string& pasta,
                                   const std::vector<std::string>& comando);

// The path of the built program.
std::string programa();

// The menu as the program writes it before each option, its prompt included.
extern const char* const MENU;

// Whether a command of this name is on the PATH.
bool ha_ferramenta(const char* nome);

// A limit on the size of any one file, for a child about to start the program: a write past it
// fails with EFBIG when the signal it raises is ignored (ignorar_sinal), and the signal, left at
// its default, kills the writer otherwise.
void limitar_ficheiros_a(rlim_t bytes, bool ignorar_sinal);

// setpriv and its options, to run a command as OUTRO_UTILIZADOR of OUTRO_GRUPO and no other
// group (the command follows).
std::vector<std::string> como_outro_utilizador();

// Gives pasta and everything beneath it, links themselves included, to OUTRO_UTILIZADOR and
// OUTRO_GRUPO; fails the test, without ending it, for anything it cannot give.
void dar_ao_outro_utilizador(const std::string& pasta);

// Whether setfacl and getfacl are on the PATH.
bool ha_acl();

// The file's ACL as getfacl shows it, with numeric identifiers.
std::string ler_acl(const std::string& caminho);

// Adds these ACL entries to the file's access ACL, or to a folder's default ACL (por_omissao).
// False when setfacl refuses (a file system that takes no ACL).
bool dar_acl(const std::string& caminho, const std::string& regras, bool por_omissao = false);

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

// A scratch working directory whose data/ holds the worked example, and the built program run
// there.
class ProgramaNoExemplo : public testing::Test {
  protected:
    // Makes data/ when missing and writes the example's files into it; tests call it again to
    // start over.
    void SetUp() override;

    // Removes data/ and writes the example into it afresh.
    void recomecar();

    const std::string& pasta() const {
        return pasta_.caminho();
    }

    Execucao executar(const std::string& entrada, const std::function<void()>& preparar = {},
                      const std::vector<std::string>& envoltorio = {}) const;

    // The program run under strace with these options: calls made to fail or to answer otherwise
    // (-e inject=..., -P ...). The trace goes to rastro, beside data/.
    Execucao executar_com_falha(const std::string& entrada,
                                const std::vector<std::string>& opcoes) const;

    PastaTemporaria pasta_;
};

} // namespace apoio
