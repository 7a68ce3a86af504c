// Saving the data files: the tables written by their templates, only the files whose bytes
// change replaced, a failure that replaces nothing, leftovers at temporary names, a file another
// program changed copied first, and the modes and owners a replaced or new file keeps.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros_dados_test.hpp"
#include "maquina.hpp"
#include "tabelas.hpp"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using apoio::Requisito;

TEST_F(FicheirosDados, SavesTheTablesByTheTemplates) {
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::sucesso("Dados guardados com sucesso!\n"));
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), apoio::exemplo("regas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv ");
}

TEST_F(FicheirosDados, SavingRightAfterLoadingRewritesTheFilesByteForByte) {
    apoio::escrever_exemplo("data");
    carregar();
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), apoio::exemplo("regas.csv"));
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
}

TEST_F(FicheirosDados, PlantsAreSavedInTableOrder) {
    apoio::capturar_saida([] {
        adicionar_planta(42, "Orquidea", "Orchidaceae", "10/05/2026", 5, 100);
        adicionar_planta(7, "Cacto", "Cactaceae", "01/01/2026", 30, -4);
    });
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), "42,Orquidea,Orchidaceae,10/05/2026,5,100\n"
                                            "7,Cacto,Cactaceae,01/01/2026,30,-4\n");
}

TEST_F(FicheirosDados, EmptyTablesGiveEmptyFilesThatLoadAsZero) {
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), "");
    EXPECT_TRUE(apoio::existe(REGAS));
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), "");
    EXPECT_EQ(carregar().saida,
              "Plantas carregadas: 0\nRegas carregadas: 0\nTarefas carregadas: 0\n");
}

TEST_F(FicheirosDados, WithoutADataDirectoryNothingIsWritten) {
    fs::remove_all("data");
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::recusa("Erro ao abrir data/plantas.csv para escrita\n"));
    EXPECT_FALSE(apoio::existe("data"));
}

TEST_F(FicheirosDados, AFailureBeforeTheRenamesReplacesNoFile) {
    escrever("", "", "");
    carregar();
    // A link into a folder that does not exist: its temporary file cannot be created.
    fs::remove(REGAS);
    fs::create_symlink("em_falta/regas.csv", REGAS);
    const auto antes = apoio::conteudo_da_pasta("data");
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::recusa("Erro ao abrir data/regas.csv para escrita\n"));
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// A folder in a data file's place is no file to write through: the save fails before any
// temporary file or rename, naming it. (A failed rename, and the order of the renames, are
// tried under strace in guarda_test.cpp.)
TEST_F(FicheirosDados, AFolderInADataFilesPlaceFailsTheSaveBeforeAnythingIsWritten) {
    escrever("", "", "");
    carregar();
    fs::remove(TAREFAS);
    fs::create_directories("data/tarefas.csv/ocupado");
    preencher_exemplo();
    EXPECT_EQ(guardar(), apoio::recusa("Erro ao abrir data/tarefas.csv para escrita\n"));
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), "");
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), "");
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv tarefas.csv/ocupado ");
}

TEST_F(FicheirosDados, NothingAtATemporaryNameBlocksASave) {
    struct Caso {
        const char* nome;
        void (*preparar)();
        const char* deixado; // what must still be there after the save
    };
    const Caso casos[] = {
        Caso{"a file left by a run cut short",
             [] {
                 apoio::escrever_ficheiro("data/plantas.csv.tmp",
                                          "restos de uma execução interrompida");
             },
             ""},
        Caso{"a directory", [] { fs::create_directories("data/plantas.csv.tmp/x"); },
             "plantas.csv.tmp plantas.csv.tmp/x "},
        Caso{"a directory and a leftover file after it",
             [] {
                 fs::create_directory("data/regas.csv.tmp");
                 apoio::escrever_ficheiro("data/regas.csv.tmp.1", "restos");
             },
             "regas.csv.tmp "},
    };
    for (const Caso& caso : casos) {
        fs::remove_all("data");
        fs::create_directory("data");
        caso.preparar();
        esvaziar();
        preencher_exemplo();
        EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n") << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv")) << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro(REGAS), apoio::exemplo("regas.csv")) << caso.nome;
        std::string nomes = ficheiros_na_pasta();
        for (const char* dados : {"plantas.csv ", "regas.csv ", "tarefas.csv "}) {
            nomes.erase(nomes.find(dados), strlen(dados));
        }
        EXPECT_EQ(nomes, caso.deixado) << caso.nome;
    }
}

// What a save knows of a file holds only while the path names the same, unchanged file. A file
// that another program changed since holds what may exist nowhere else: it is copied before it
// is replaced; a deleted one is simply written again.
TEST_F(FicheirosDados, AFileChangedSinceItWasLastSeenIsCopiedAndWrittenAgain) {
    struct Caso {
        const char* nome;
        void (*mudar)();
        bool copiado;
    };
    const Caso casos[] = {
        Caso{"deleted", [] { std::remove(TAREFAS); }, false},
        Caso{"edited to another size", [] { apoio::escrever_ficheiro(TAREFAS, "9,X,1,0\n"); },
             true},
        Caso{"edited in place to the same size",
             [] {
                 std::string outro = apoio::exemplo("tarefas.csv");
                 outro[2] = 'C';
                 apoio::escrever_ficheiro(TAREFAS, outro);
                 const timespec ontem[2] = {{0, UTIME_OMIT}, {time(nullptr) - 86400, 0}};
                 utimensat(AT_FDCWD, TAREFAS, ontem, 0);
             },
             true},
        Caso{"replaced by a file of the same bytes",
             [] {
                 apoio::escrever_ficheiro("data/outro", apoio::exemplo("tarefas.csv"));
                 std::rename("data/outro", TAREFAS);
             },
             true},
    };
    for (const Caso& caso : casos) {
        fs::remove_all("data");
        fs::create_directory("data");
        apoio::escrever_exemplo("data");
        carregar();
        const ino_t plantas = inode_de(PLANTAS);
        caso.mudar();
        const std::string mudado = apoio::ler_ficheiro(TAREFAS);
        const ino_t tarefas = inode_de(TAREFAS);
        EXPECT_EQ(guardar().saida,
                  std::string(caso.copiado ? "Aviso: data/tarefas.csv foi alterado por outro "
                                             "programa; cópia guardada em data/tarefas.csv.bak\n"
                                           : "") +
                      "Dados guardados com sucesso!\n")
            << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv")) << caso.nome;
        EXPECT_EQ(apoio::existe("data/tarefas.csv.bak"), caso.copiado) << caso.nome;
        EXPECT_EQ(apoio::ler_ficheiro("data/tarefas.csv.bak"), caso.copiado ? mudado : "")
            << caso.nome;
        EXPECT_NE(inode_de(TAREFAS), tarefas) << caso.nome;
        EXPECT_EQ(inode_de(PLANTAS), plantas) << caso.nome;
    }
}

TEST_F(FicheirosDados, ASaveThatChangesNothingWritesNothing) {
    apoio::escrever_exemplo("data");
    carregar();
    const auto antes = apoio::conteudo_da_pasta("data");
    const ino_t inodes[] = {inode_de(PLANTAS), inode_de(REGAS), inode_de(TAREFAS)};
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(inode_de(PLANTAS), inodes[0]);
    EXPECT_EQ(inode_de(REGAS), inodes[1]);
    EXPECT_EQ(inode_de(TAREFAS), inodes[2]);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// A hand-edited file may hold the widest lines (eleven-digit numbers, texts at their capacity):
// a full table of them fills its buffer to the byte, loads whole, and every save after it
// succeeds, one that leaves the file as it is and one that writes it anew.
TEST_F(FicheirosDados, AFullFileOfTheWidestPlantsLoadsAndSaves) {
    const std::string n = std::to_string(INT_MIN);
    const std::string depois_do_id = "," + std::string(sizeof(Planta::nome) - 1, 'n') + "," +
                                     std::string(sizeof(Planta::especie) - 1, 'e') +
                                     ",10/05/2026," + n + "," + n + "\n";
    std::string plantas;
    for (int i = 0; i < MAX_PLANTAS; ++i) {
        plantas += std::to_string(INT_MIN + i);
        plantas += depois_do_id;
    }
    // The plants' buffer holds MAX_PLANTAS lines of the widest: this file fills it to the byte.
    ASSERT_EQ(plantas.size(), static_cast<size_t>(MAX_PLANTAS * largura_da_linha(0)));
    escrever(plantas, "", "");
    EXPECT_EQ(carregar().saida,
              "Plantas carregadas: 100\nRegas carregadas: 0\nTarefas carregadas: 0\n");
    apoio::capturar_saida([] { criar_tarefa("Podar", 3); });
    EXPECT_EQ(guardar(), apoio::sucesso("Dados guardados com sucesso!\n"));
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), "1,Podar,3,0\n");
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), plantas);
    fs::remove(PLANTAS);
    EXPECT_EQ(guardar(), apoio::sucesso("Dados guardados com sucesso!\n"));
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), plantas);
    EXPECT_EQ(ficheiros_na_pasta(), "plantas.csv regas.csv tarefas.csv ");
}

// A failed save may have left its new bytes in a file's buffer: the next one must write them.
TEST_F(FicheirosDados, AfterAFailedSaveTheNextOneWritesEveryChange) {
    apoio::escrever_exemplo("data");
    carregar();
    apoio::capturar_saida([] { adicionar_planta(3, "Salsa", "P", "01/01/2026", 2, 100); });
    fs::remove(TAREFAS);
    fs::create_directories("data/tarefas.csv/ocupado");
    EXPECT_EQ(guardar().saida, "Erro ao abrir data/tarefas.csv para escrita\n");
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS), apoio::exemplo("plantas.csv"));
    fs::remove_all(TAREFAS);
    EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    EXPECT_EQ(apoio::ler_ficheiro(PLANTAS),
              apoio::exemplo("plantas.csv") + "3,Salsa,P,01/01/2026,2,100\n");
    EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
}

TEST_F(FicheirosDados, ANewFileHasTheModeOfAPlainCreate) {
    for (const mode_t mascara : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            std::remove(caminho);
        }
        const mode_t anterior = umask(mascara);
        guardar();
        umask(anterior);
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            struct stat estado {};
            ASSERT_EQ(stat(caminho, &estado), 0);
            EXPECT_EQ(estado.st_mode & 0777, 0666 & ~mascara) << caminho;
        }
    }
}

TEST_F(FicheirosDados, AReplacedFileKeepsItsPermissionBits) {
    for (const mode_t modo : {mode_t{0600}, mode_t{0640}, mode_t{0444}, mode_t{0664}}) {
        // New files each round: the last round's 0444 ones open for writing to root alone.
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            fs::remove(caminho);
        }
        escrever("", "", "");
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            ASSERT_EQ(chmod(caminho, modo), 0);
        }
        carregar();
        preencher_exemplo();
        EXPECT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
        for (const char* caminho : {PLANTAS, REGAS, TAREFAS}) {
            struct stat estado {};
            ASSERT_EQ(stat(caminho, &estado), 0);
            EXPECT_EQ(estado.st_mode & 07777, modo) << caminho;
        }
        EXPECT_EQ(apoio::ler_ficheiro(TAREFAS), apoio::exemplo("tarefas.csv"));
        esvaziar();
    }
}

TEST_F(FicheirosDados, AReplacedFileKeepsItsOwnerWhereTheProcessMaySetIt) {
    EXIGIR(Requisito::dar_a_outro);
    escrever("", "", "");
    ASSERT_EQ(chown(PLANTAS, apoio::OUTRO_UTILIZADOR, apoio::TERCEIRO_GRUPO), 0);
    carregar();
    preencher_exemplo();
    guardar();
    struct stat estado {};
    ASSERT_EQ(stat(PLANTAS, &estado), 0);
    EXPECT_EQ(estado.st_uid, apoio::OUTRO_UTILIZADOR);
    EXPECT_EQ(estado.st_gid, apoio::TERCEIRO_GRUPO);
}

// A file this run wrote with no attribute is the model of its next replacement without a look at
// its attributes, for as long as nothing has changed it: an attribute or a mode another program
// gave it since is kept.
TEST_F(FicheirosDados, WhatAnotherProgramGaveAFileTheRunWroteIsKeptByTheNextSave) {
    EXIGIR(Requisito::atributos);
    escrever("", "", "");
    carregar();
    preencher_exemplo();
    ASSERT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    ASSERT_EQ(setxattr(TAREFAS, "user.horta", "sim", 3, 0), 0) << strerror(errno);
    ASSERT_EQ(chmod(REGAS, 0604), 0);
    apoio::capturar_saida([] {
        criar_tarefa("Podar", 200);
        registrar_rega(1, 101, 300);
    });
    ASSERT_EQ(guardar().saida, "Dados guardados com sucesso!\n");
    char valor[8] = "";
    EXPECT_EQ(getxattr(TAREFAS, "user.horta", valor, sizeof valor), 3);
    EXPECT_STREQ(valor, "sim");
    struct stat estado {};
    ASSERT_EQ(stat(REGAS, &estado), 0);
    EXPECT_EQ(estado.st_mode & 07777, 0604u);
    EXPECT_NE(apoio::ler_ficheiro(TAREFAS).find("Podar"), std::string::npos);
}

// The log numbers its waterings afresh at each load: a stored identifier is not kept.
TEST_F(FicheirosDados, StoredWateringIdentifiersAreNumberedAfresh) {
    escrever("1,Rosa,R,d,3,100\n", "9,1,100,500\n3,1,-2147483648,7", "");
    carregar();
    guardar();
    EXPECT_EQ(apoio::ler_ficheiro(REGAS), "1,1,100,500\n2,1,-2147483648,7\n");
}

// Each file's buffer holds a full table of the widest lines its records can have: such tables
// are saved whole, and load back as they were, with no warning.
TEST_F(FicheirosDados, FullTablesOfTheWidestRecordsAreSavedAndLoadedBackWhole) {
    const std::string nome(sizeof(Planta::nome) - 1, 'n');
    const std::string especie(sizeof(Planta::especie) - 1, 'e');
    const std::string descricao(sizeof(Tarefa::descricao) - 1, 'd');
    apoio::capturar_saida([&] {
        for (int i = 0; i < MAX_PLANTAS; ++i) {
            adicionar_planta(INT_MIN + i, nome.c_str(), especie.c_str(), "1234567890", INT_MIN,
                             INT_MIN);
        }
        for (int i = 0; i < MAX_REGAS; ++i) {
            registrar_rega(INT_MIN + i % MAX_PLANTAS, INT_MIN, INT_MIN);
        }
        for (int i = 0; i < MAX_TAREFAS; ++i) {
            criar_tarefa(descricao.c_str(), INT_MIN);
        }
    });
    const std::string tabelas = descrever_tabelas();
    EXPECT_EQ(guardar(), apoio::sucesso("Dados guardados com sucesso!\n"));
    // A plant's line, all of whose fields are given, is its width, and the plants fill their
    // buffer to the byte; a watering's identifier (at most 500) and a task's (at most 200) and
    // flag are the registry's, so their lines are shorter.
    const std::string n = std::to_string(INT_MIN);
    const std::string ultima_planta = std::to_string(INT_MIN + MAX_PLANTAS - 1) + "," + nome + "," +
                                      especie + ",1234567890," + n + "," + n + "\n";
    const std::string plantas = apoio::ler_ficheiro(PLANTAS);
    EXPECT_EQ(ultima_planta.size(), static_cast<size_t>(largura_da_linha(0)));
    EXPECT_EQ(plantas.size(), static_cast<size_t>(MAX_PLANTAS * largura_da_linha(0)));
    EXPECT_TRUE(apoio::termina_com(plantas, ultima_planta));
    EXPECT_TRUE(apoio::termina_com(apoio::ler_ficheiro(REGAS),
                                   "500," + std::to_string(INT_MIN + MAX_PLANTAS - 1) + "," + n +
                                       "," + n + "\n"));
    EXPECT_TRUE(
        apoio::termina_com(apoio::ler_ficheiro(TAREFAS), "200," + descricao + "," + n + ",0\n"));
    EXPECT_EQ(carregar().saida.find("Aviso"), std::string::npos);
    EXPECT_EQ(descrever_tabelas(), tabelas);
}

} // namespace
