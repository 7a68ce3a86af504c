// registos_csv: the line format of the data files: a record written as a line, or read from one,
// by the list of its fields.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/registos_csv.hpp"

#include <charconv>
#include <cstring>

namespace {

// One field read into the record.
bool ler_campo(LeitorBlocos* leitor, const Campo& campo, char* base) {
    if (campo.capacidade != 0) {
        return leitor->ler_texto(',', base + campo.deslocamento, campo.capacidade - 1);
    }
    int valor = 0;
    if (leitor->ler_numero(&valor) != Leitura::numero) {
        return false;
    }
    memcpy(base + campo.deslocamento, &valor, sizeof valor);
    return true;
}

// One field written at fim, which has room for its widest. Returns the end.
char* escrever_campo(const Campo& campo, const char* base, char* fim) {
    if (campo.capacidade != 0) {
        const char* const texto = base + campo.deslocamento;
        const size_t tamanho = strnlen(texto, static_cast<size_t>(campo.capacidade) - 1);
        memcpy(fim, texto, tamanho);
        return fim + tamanho;
    }
    int valor = 0;
    memcpy(&valor, base + campo.deslocamento, sizeof valor);
    return std::to_chars(fim, fim + LARGURA_INTEIRO, valor).ptr;
}

} // namespace

bool ler_registo(LeitorBlocos* leitor, std::span<const Campo> campos, void* registo) {
    char* const base = static_cast<char*>(registo);
    for (size_t i = 0; i < campos.size(); ++i) {
        if ((i > 0 && leitor->tomar() != ',') || !ler_campo(leitor, campos[i], base)) {
            return false;
        }
    }
    return true;
}

Escrita abrir_escrita(char* bytes, int capacidade, int conhecidos) {
    return Escrita{bytes, capacidade, 0, conhecidos, false, false};
}

bool escrever_registo(std::span<const Campo> campos, const void* registo, Escrita* escrita) {
    const char* const base = static_cast<const char*>(registo);
    char linha[LARGURA_MAXIMA_LINHA];
    char* fim = linha;
    for (size_t i = 0; i < campos.size(); ++i) {
        if (i > 0) {
            *fim++ = ',';
        }
        fim = escrever_campo(campos[i], base, fim);
    }
    *fim++ = '\n';
    const int tamanho = static_cast<int>(fim - linha);
    if (tamanho > escrita->capacidade - escrita->tamanho) {
        escrita->cheia = true;
        return false;
    }
    // The line is laid over the known bytes: once one differs, the rest are written.
    const size_t bytes = static_cast<size_t>(tamanho);
    char* const destino = escrita->bytes + escrita->tamanho;
    if (!escrita->alterada &&
        (escrita->tamanho + tamanho > escrita->conhecidos || memcmp(destino, linha, bytes) != 0)) {
        escrita->alterada = true;
    }
    if (escrita->alterada) {
        memcpy(destino, linha, bytes);
    }
    escrita->tamanho += tamanho;
    return true;
}
