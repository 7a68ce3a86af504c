// regras_texto: the byte rules that the console, the listings and the data files share: white
// space, the one number scan over any source of bytes, the texts a data file can carry, and
// texts and numbers joined as printf would write them.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "texto/regras_texto.hpp"

bool texto_gravavel(const char* texto) {
    return texto[0] != '\0' && strchr(texto, ',') == nullptr;
}

void copiar_texto(char* destino, size_t capacidade, const char* texto) {
    const size_t tamanho = strnlen(texto, capacidade - 1);
    memcpy(destino, texto, tamanho);
    destino[tamanho] = '\0';
}

size_t juntar_textos(char* destino, size_t capacidade,
                     std::initializer_list<std::string_view> textos) {
    size_t total = 0;
    for (const std::string_view texto : textos) {
        // An empty view may have no bytes at all to point to, not even for memcpy.
        if (!texto.empty() && total < capacidade - 1) {
            memcpy(destino + total, texto.data(), std::min(texto.size(), capacidade - 1 - total));
        }
        total += texto.size();
    }
    destino[std::min(total, capacidade - 1)] = '\0';
    return total;
}

void escrever_saida(const char* inicio, const char* fim) {
    fwrite(inicio, 1, static_cast<size_t>(fim - inicio), stdout);
}
