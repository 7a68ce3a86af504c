// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/registos_csv.hpp"

#include "apoio.hpp"
#include "tabelas.hpp"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

void esvaziar() {
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
}

// Replays every record of bytes into its table, as loading does: how each record went.
std::string repor(Tabela tabela, const std::string& bytes) {
    std::string resultado;
    apoio::capturar_saida([&] {
        LeitorBlocos leitor(bytes.data(), static_cast<int>(bytes.size()));
        while (ha_registo(&leitor)) {
            const Reposicao reposicao = repor_registo(tabela, &leitor);
            resultado += reposicao == Reposicao::aceite     ? "aceite "
                         : reposicao == Reposicao::recusado ? "recusado "
                                                            : "ilegivel ";
            if (reposicao == Reposicao::ilegivel) {
                break;
            }
        }
    });
    return resultado;
}

std::string formatar(Tabela tabela) {
    static char bytes[BYTES_TAREFAS];
    Escrita escrita = abrir_escrita(bytes, sizeof bytes, -1);
    EXPECT_TRUE(formatar_tabela(tabela, &escrita));
    return std::string(bytes, static_cast<size_t>(escrita.tamanho));
}

TEST(RegistosCsv, EachLineReadsBackAsTheRecordItWasWrittenFrom) {
    struct Caso {
        Tabela tabela;
        const char* linhas;
        const char* registos;
    };
    for (const Caso& caso : {
             Caso{Tabela::plantas, "42,Orquidea,Orchidaceae,10/05/2026,5,100\n7,C,c,d,-3,0\n",
                  "planta 42|Orquidea|Orchidaceae|10/05/2026|5|100\nplanta 7|C|c|d|-3|0\n"},
             Caso{Tabela::tarefas, "1,Regar plantas,15,1\n2,Adubar a roseira,120,0\n",
                  "tarefa 1|Regar plantas|15|1\ntarefa 2|Adubar a roseira|120|0\n"},
         }) {
        esvaziar();
        repor(caso.tabela, caso.linhas);
        EXPECT_EQ(descrever_tabelas(), caso.registos);
        EXPECT_EQ(formatar(caso.tabela), caso.linhas);
    }
    esvaziar();
    repor(Tabela::plantas, "1,Rosa,R,d,3,100\n");
    EXPECT_EQ(repor(Tabela::regas, "9,1,100,500\n3,1,-2147483648,7"), "aceite aceite ");
    EXPECT_EQ(formatar(Tabela::regas), "1,1,100,500\n2,1,-2147483648,7\n");
}

TEST(RegistosCsv, AReadingStopsAtTheFirstRecordThatCannotBeReadInFull) {
    struct Caso {
        const char* nome;
        Tabela tabela;
        const char* bytes;
        const char* resultado;
    };
    for (const Caso& caso : {
             Caso{"a refused record is read in full", Tabela::plantas,
                  "1,Rosa,R,d,3,100\n1,Rosa,R,d,3,100\n2,Cacto,C,d,4,90\n",
                  "aceite recusado aceite "},
             Caso{"a text beyond its width", Tabela::plantas,
                  "1,Rosa,R,12345678901,3,100\n2,Cacto,C,d,4,90\n", "ilegivel "},
             Caso{"a missing field", Tabela::regas, "1,1,100\n", "ilegivel "},
             Caso{"a blank before a comma", Tabela::tarefas, "1,Podar ,3,0\n2 ,Regar,4,0\n",
                  "aceite ilegivel "},
             Caso{"the bytes end inside a record", Tabela::tarefas, "1,Podar,3,", "ilegivel "},
         }) {
        esvaziar();
        EXPECT_EQ(repor(caso.tabela, caso.bytes), caso.resultado) << caso.nome;
    }
}

// A spreadsheet's "CSV UTF-8" puts a byte-order mark before the first record: only there, and
// only whole, is it no part of the file's text.
TEST(RegistosCsv, AByteOrderMarkAtTheStartIsPassedOverAndNowhereElse) {
    const std::string marca = "\xEF\xBB\xBF";
    const std::string rosa = "1,Rosa,R,d,3,100\n";
    struct Caso {
        const char* nome;
        std::string bytes;
        const char* resultado;
        std::string plantas;
    };
    for (const Caso& caso : {
             Caso{"a mark, then a record", marca + rosa, "aceite ", "planta 1|Rosa|R|d|3|100\n"},
             Caso{"a mark, then blank lines", "\xEF\xBB\xBF\r\n\n"s + rosa, "aceite ",
                  "planta 1|Rosa|R|d|3|100\n"},
             Caso{"only the mark", marca, "", ""},
             Caso{"a mark, then a header line",
                  "\xEF\xBB\xBFid,nome,especie,data,intervalo,ultima\n"s + rosa, "ilegivel ", ""},
             Caso{"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF"s + rosa, "ilegivel ", ""},
             Caso{"a mark cut short", "\xEF\xBB" + rosa, "ilegivel ", ""},
             Caso{"one byte of a mark", "\xEF", "ilegivel ", ""},
             Caso{"a mark before the second record", rosa + marca + "2,Cacto,C,d,4,90\n",
                  "aceite ilegivel ", "planta 1|Rosa|R|d|3|100\n"},
             Caso{"a mark inside a text", "1," + marca + "Rosa,R,d,3,100\n", "aceite ",
                  "planta 1|" + marca + "Rosa|R|d|3|100\n"},
         }) {
        esvaziar();
        EXPECT_EQ(repor(Tabela::plantas, caso.bytes), caso.resultado) << caso.nome;
        EXPECT_EQ(descrever_tabelas(), caso.plantas) << caso.nome;
    }
    esvaziar();
    EXPECT_EQ(repor(Tabela::tarefas, marca + "1,Regar plantas,15,1\n"), "aceite ");
    EXPECT_EQ(formatar(Tabela::tarefas), "1,Regar plantas,15,1\n");
}

// The widest fields: INT_MIN, the widest number a field holds, and texts at their capacities.
struct MaisLargos {
    std::string numero;
    std::string nome;
    std::string especie;
    std::string data;
    std::string descricao;
};

MaisLargos mais_largos() {
    return {std::to_string(INT_MIN), std::string(sizeof(Planta::nome) - 1, 'n'),
            std::string(sizeof(Planta::especie) - 1, 'e'),
            std::string(sizeof(Planta::data_plantio) - 1, 'd'),
            std::string(sizeof(Tarefa::descricao) - 1, 't')};
}

// The widest line a data file holds with no byte to spare (no leading zero, no blank): every
// field at its widest, the stored identifiers and flags included. It is exactly its table's width,
// of which every buffer is made, and it loads; one byte more in a text does not. A watering's
// plant must exist.
TEST(RegistosCsv, TheWidestLineOfEachFileIsItsWidthAndLoads) {
    const MaisLargos l = mais_largos();
    const std::string& n = l.numero;
    struct Caso {
        Tabela tabela;
        std::string linha;
        int largura;
        std::string mais_larga; // the same line with one byte more in a text, or none
    };
    const Caso casos[] = {
        {Tabela::plantas,
         n + "," + l.nome + "," + l.especie + "," + l.data + "," + n + "," + n + "\n", LINHA_PLANTA,
         n + "," + l.nome + "n," + l.especie + "," + l.data + "," + n + "," + n + "\n"},
        {Tabela::regas, n + "," + n + "," + n + "," + n + "\n", LINHA_REGA, ""},
        {Tabela::tarefas, n + "," + l.descricao + "," + n + "," + n + "\n", LINHA_TAREFA,
         n + "," + l.descricao + "t," + n + "," + n + "\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.linha);
        esvaziar();
        if (caso.tabela == Tabela::regas) {
            repor(Tabela::plantas, n + ",P,E,D,1,1\n");
        }
        EXPECT_EQ(caso.linha.size(), static_cast<size_t>(caso.largura));
        EXPECT_EQ(repor(caso.tabela, caso.linha), "aceite ");
        if (!caso.mais_larga.empty()) {
            EXPECT_EQ(repor(caso.tabela, caso.mais_larga), "ilegivel ");
        }
    }
}

// Every table full of its widest records: every number that the user or a file gives at INT_MIN,
// every text at its capacity, and the identifiers the registries give up to the largest. A
// plant's line, all of whose fields are given, is its width, and the plants fill their buffer to
// the byte; a watering's identifier (at most 500) and a task's (at most 200) and flag are the
// registry's, so their lines are shorter, and their tables fit with room to spare.
TEST(RegistosCsv, AFullTableOfTheWidestRecordsFitsItsBuffer) {
    const MaisLargos l = mais_largos();
    esvaziar();
    apoio::capturar_saida([&l] {
        for (int i = 0; i < MAX_PLANTAS; ++i) {
            adicionar_planta(INT_MIN + i, l.nome.c_str(), l.especie.c_str(), l.data.c_str(),
                             INT_MIN, INT_MIN);
        }
        for (int i = 0; i < MAX_REGAS; ++i) {
            registrar_rega(INT_MIN, INT_MIN, INT_MIN);
        }
        for (int i = 0; i < MAX_TAREFAS; ++i) {
            criar_tarefa(l.descricao.c_str(), INT_MIN);
        }
    });
    const std::string& n = l.numero;
    struct Caso {
        Tabela tabela;
        int capacidade;
        std::string ultima; // the last record's line
    };
    const Caso casos[] = {
        {Tabela::plantas, BYTES_PLANTAS,
         std::to_string(INT_MIN + MAX_PLANTAS - 1) + "," + l.nome + "," + l.especie + "," + l.data +
             "," + n + "," + n + "\n"},
        {Tabela::regas, BYTES_REGAS, "500," + n + "," + n + "," + n + "\n"},
        {Tabela::tarefas, BYTES_TAREFAS, "200," + l.descricao + "," + n + ",0\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.ultima);
        std::vector<char> bytes(static_cast<size_t>(caso.capacidade));
        Escrita escrita = abrir_escrita(bytes.data(), caso.capacidade, -1);
        ASSERT_TRUE(formatar_tabela(caso.tabela, &escrita));
        EXPECT_TRUE(apoio::termina_com(
            std::string(bytes.data(), static_cast<size_t>(escrita.tamanho)), caso.ultima));
        if (caso.tabela == Tabela::plantas) {
            EXPECT_EQ(caso.ultima.size(), static_cast<size_t>(LINHA_PLANTA));
            EXPECT_EQ(escrita.tamanho, BYTES_PLANTAS);
        }
    }
}

TEST(RegistosCsv, AWriterNeverPassesItsCapacity) {
    esvaziar();
    apoio::capturar_saida([] {
        adicionar_planta(1, "Rosa", "R", "d", 3, 100);
        adicionar_planta(2, "Cacto", "C", "d", 4, 90);
    });
    char bytes[40];
    memset(bytes, '#', sizeof bytes);
    Escrita escrita = abrir_escrita(bytes, 30, -1);
    EXPECT_FALSE(formatar_tabela(Tabela::plantas, &escrita));
    EXPECT_TRUE(escrita.cheia);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "1,Rosa,R,d,3,100\n#######################");
}

// A line that ends on the buffer's last byte fits; a buffer one byte short holds the lines before
// it and nothing of it.
TEST(RegistosCsv, AWriterFillsItsBufferToTheLastByte) {
    const std::string rosa = "1,Rosa,R,d,3,100\n";
    const std::string cacto = "2,Cacto,C,d,4,90\n";
    struct Caso {
        size_t capacidade;
        bool formatada;
        std::string bytes;
    };
    for (const Caso& caso : {
             Caso{rosa.size() + cacto.size(), true, rosa + cacto},
             Caso{rosa.size() + cacto.size() - 1, false, rosa},
             Caso{rosa.size(), false, rosa},
             Caso{rosa.size() - 1, false, ""},
         }) {
        SCOPED_TRACE(caso.capacidade);
        esvaziar();
        apoio::capturar_saida([] {
            adicionar_planta(1, "Rosa", "R", "d", 3, 100);
            adicionar_planta(2, "Cacto", "C", "d", 4, 90);
        });
        std::vector<char> bytes(caso.capacidade);
        Escrita escrita = abrir_escrita(bytes.data(), static_cast<int>(caso.capacidade), -1);
        EXPECT_EQ(formatar_tabela(Tabela::plantas, &escrita), caso.formatada);
        EXPECT_EQ(escrita.cheia, !caso.formatada);
        EXPECT_EQ(std::string(bytes.data(), static_cast<size_t>(escrita.tamanho)), caso.bytes);
    }
}

TEST(RegistosCsv, AWriterTellsWhetherTheNewBytesDifferFromTheKnownOnes) {
    esvaziar();
    apoio::capturar_saida([] { criar_tarefa("Podar", 3); });
    struct Caso {
        std::string conhecidos;
        bool alterada;
    };
    for (const Caso& caso : {Caso{"1,Podar,3,0\n", false}, Caso{"1,Podar,3,1\n", true},
                             Caso{"1,Podar,3,", true}, Caso{"1,Podar,3,0\n2,X,1,0\n", false}}) {
        char bytes[64];
        caso.conhecidos.copy(bytes, caso.conhecidos.size());
        Escrita escrita =
            abrir_escrita(bytes, sizeof bytes, static_cast<int>(caso.conhecidos.size()));
        ASSERT_TRUE(formatar_tabela(Tabela::tarefas, &escrita));
        EXPECT_EQ(escrita.alterada, caso.alterada) << caso.conhecidos;
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(escrita.tamanho)), "1,Podar,3,0\n");
    }
}

} // namespace
