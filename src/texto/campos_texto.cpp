// campos_texto: the fixed text fields of the records: what a field may hold, how a text is copied
// into one.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "texto/campos_texto.hpp"

#include <cstring>

bool texto_gravavel(const char* texto) {
    return texto[0] != '\0' && strchr(texto, ',') == nullptr;
}

void copiar_texto(char* destino, size_t capacidade, const char* texto) {
    const size_t tamanho = strnlen(texto, capacidade - 1);
    memcpy(destino, texto, tamanho);
    destino[tamanho] = '\0';
}
