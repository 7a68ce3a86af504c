// utils: the shared utilities: the day clock, dates written DD/MM/AAAA, the readers of the user's
// answers.
//
// Every read of standard input goes through the one buffer of consola/fluxos_padrao, so that what
// one read leaves unread (a newline, the rest of a long line, a second number) is where the next
// one begins. The number scan is the shared one (texto/numeros), here over standard input and over
// a date's text.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "utils.hpp"

#include "consola/fluxos_padrao.hpp"

#include <climits>
#include <cstring>

namespace {

constexpr int DIA_ATUAL = 100;
constexpr int ANO_BASE = 2026;
constexpr int ANO_MAXIMO = 2100;
constexpr int DIAS_POR_ANO = 365;
constexpr int COMPRIMENTO_DATA = 10;
constexpr int MESES_POR_ANO = 12;
constexpr int DIAS_DO_MES[MESES_POR_ANO] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int DIA_MAXIMO = 31;

// The scan's sources: standard input, through the program's buffer, and a text.
struct FonteEntrada {
    int tomar() {
        return tomar_da_entrada();
    }
    void devolver(int c) {
        devolver_a_entrada(c);
    }
};

struct FonteTexto {
    const char* texto;

    int tomar() {
        if (*texto == '\0') {
            return EOF;
        }
        return static_cast<unsigned char>(*texto++);
    }
    void devolver(int c) {
        if (c != EOF) {
            --texto;
        }
    }
};

// Whether standard input stopped otherwise than at its true end: a signal or a failed read. An
// answer that such a stop cuts short is no answer: it might have gone on.
bool entrada_interrompida() {
    const FimEntrada parada = como_parou_entrada();
    return parada == FimEntrada::sinal || parada == FimEntrada::erro;
}

// The pattern "%d/%d/%d": returns how many of day, month and year it yielded, in that order.
int ler_campos_data(const char* texto, int* dia, int* mes, int* ano) {
    FonteTexto fonte{texto};
    if (ler_numero_de(&fonte, dia) != Leitura::numero) {
        return 0;
    }
    if (fonte.tomar() != '/' || ler_numero_de(&fonte, mes) != Leitura::numero) {
        return 1;
    }
    if (fonte.tomar() != '/' || ler_numero_de(&fonte, ano) != Leitura::numero) {
        return 2;
    }
    return 3;
}

int saturar(long long valor) {
    if (valor > INT_MAX) {
        return INT_MAX;
    }
    if (valor < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(valor);
}

} // namespace

int obter_data_atual() {
    return DIA_ATUAL;
}

int validar_data(const char* texto) {
    if (strnlen(texto, COMPRIMENTO_DATA + 1) != COMPRIMENTO_DATA) {
        return 0;
    }
    int dia = 0;
    int mes = 0;
    int ano = 0;
    if (ler_campos_data(texto, &dia, &mes, &ano) != 3) {
        return 0;
    }
    if (dia < 1 || dia > DIA_MAXIMO) {
        return 0;
    }
    if (mes < 1 || mes > MESES_POR_ANO) {
        return 0;
    }
    if (ano < ANO_BASE || ano > ANO_MAXIMO) {
        return 0;
    }
    return 1;
}

int data_para_timestamp(const char* texto) {
    int dia = 0;
    int mes = 0;
    int ano = 0;
    if (ler_campos_data(texto, &dia, &mes, &ano) != 3) {
        return 0;
    }
    long long total = 0;
    if (ano > ANO_BASE) {
        total += (static_cast<long long>(ano) - ANO_BASE) * DIAS_POR_ANO;
    }
    for (int m = 1; m < mes && m <= MESES_POR_ANO; ++m) {
        total += DIAS_DO_MES[m - 1];
    }
    total += static_cast<long long>(dia) - 1;
    return saturar(total);
}

Leitura ler_numero_da_entrada(int* valor) {
    comecar_resposta();
    FonteEntrada fonte;
    const Leitura leitura = ler_numero_de(&fonte, valor);
    // A scan that ends at a byte leaves the input going: one that stopped it met the stop in the
    // middle of its answer (its digits, its sign) or before it.
    return entrada_interrompida() ? Leitura::fim : leitura;
}

int ler_inteiro(const char* prompt) {
    fputs(prompt, stdout);
    int valor = 0;
    if (ler_numero_da_entrada(&valor) != Leitura::numero) {
        valor = 0;
    }
    limpar_buffer();
    return valor;
}

int ler_string(const char* prompt, char* buffer, int capacidade) {
    fputs(prompt, stdout);
    comecar_resposta();
    if (capacidade < 1) {
        return 1;
    }
    if (capacidade == 1) {
        buffer[0] = '\0';
        return 1;
    }
    const int lidos = ler_linha_da_entrada(buffer, capacidade - 1);
    // A line that a signal or a failed read cuts short is no answer; one that the end cuts is.
    const bool cortada = lidos > 0 && lidos < capacidade - 1 && buffer[lidos - 1] != '\n';
    if (lidos == 0 || (cortada && entrada_interrompida())) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[lidos] = '\0';
    buffer[strcspn(buffer, "\n")] = '\0';
    return 1;
}

void limpar_buffer() {
    comecar_resposta();
    descartar_linha_da_entrada();
}

bool entrada_com_erro() {
    return como_parou_entrada() == FimEntrada::erro;
}
