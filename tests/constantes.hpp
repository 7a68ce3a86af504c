// Test support: the data files' paths and the program's texts about them, as every test, the fuzz
// support and the example data set of exemplos/ name them. Header only, with no dependency, so
// that the fuzz support can take it too.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <sys/types.h>

namespace apoio {

// The data files, as the program names them, in the order it loads them; and their names in
// data/ (the names of an example data set's files too).
inline constexpr const char* FICHEIRO_PLANTAS = "data/plantas.csv";
inline constexpr const char* FICHEIRO_REGAS = "data/regas.csv";
inline constexpr const char* FICHEIRO_TAREFAS = "data/tarefas.csv";
inline constexpr const char* FICHEIROS_DADOS[] = {FICHEIRO_PLANTAS, FICHEIRO_REGAS,
                                                  FICHEIRO_TAREFAS};
inline constexpr const char* NOMES_DADOS[] = {"plantas.csv", "regas.csv", "tarefas.csv"};

// What loading the example data set "tudo_regado" prints, file by file: two plants, two
// waterings, two tasks of which the first is done.
inline constexpr const char* CARREGADAS_PLANTAS = "Plantas carregadas: 2\n";
inline constexpr const char* CARREGADAS_REGAS =
    "Rega registada com sucesso!\nRega registada com sucesso!\nRegas carregadas: 2\n";
inline constexpr const char* CARREGADAS_TAREFAS =
    "Tarefa criada com sucesso!\nTarefa \"Regar plantas\" concluída com sucesso!\n"
    "Tarefa criada com sucesso!\nTarefas carregadas: 2\n";

// All that loading the example prints: the three files' lines in order.
inline std::string carregamento() {
    return std::string(CARREGADAS_PLANTAS) + CARREGADAS_REGAS + CARREGADAS_TAREFAS;
}

// What a save prints when it succeeds; what option 8 prints after one; what it prints after one
// that failed; what follows a command whose save failed.
inline constexpr const char* GUARDADO = "Dados guardados com sucesso!\n";
inline constexpr const char* SAIDA = "Dados guardados com sucesso!\nDados guardados. A sair...\n";
inline constexpr const char* NAO_GUARDADO = "Erro: os dados não foram guardados. A sair...\n";
inline constexpr const char* EM_MEMORIA = "Aviso: as alterações continuam em memória e serão "
                                          "guardadas na próxima gravação bem-sucedida.\n";

// Answers to the menu: a new plant (3, Salsa) and a new task (Mondar a horta), each a whole
// command.
inline constexpr const char* NOVA_PLANTA = "2\n3\nSalsa\nPetroselinum crispum\n01/03/2026\n5\n";
inline constexpr const char* NOVA_TAREFA = "6\nMondar a horta\n140\n";

// What creating that task prints, and the line it adds to the example's data/tarefas.csv.
inline constexpr const char* TAREFA_CRIADA = "Tarefa criada com sucesso!\n";
inline constexpr const char* LINHA_NOVA_TAREFA = "3,Mondar a horta,140,0\n";

// A watering line of a plant that the example does not hold: loading refuses it and keeps a copy
// of the file.
inline constexpr const char* REGA_RECUSADA = "3,9,102,300\n";

// What a run prints when another run holds the data folder.
inline constexpr const char* PASTA_OCUPADA =
    "Erro: a pasta data já está a ser usada por outra execução do programa.\n";

// Users and groups that the tests take for no one's: the other user, to whom files are given and
// as whom the program runs, and its group; a third user and group, neither the program's nor the
// files'; a user that ACL entries name. The probes of maquina.hpp check that no account of the
// machine, nor the process running the tests, has any of them.
inline constexpr uid_t OUTRO_UTILIZADOR = 4321;
inline constexpr gid_t OUTRO_GRUPO = 4321;
inline constexpr uid_t TERCEIRO_UTILIZADOR = 4322;
inline constexpr gid_t TERCEIRO_GRUPO = 4322;
inline constexpr uid_t UTILIZADOR_DAS_ACL = 4323;

} // namespace apoio
