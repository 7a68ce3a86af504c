// Support for the fuzz targets: a scratch data directory made once, the input split into files and
// standard input, and the checks that a load took every byte of the data files.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace apoio_fuzz {

// The three data files, in the order of their parts in an input.
extern const char* const FICHEIROS[3];

// Makes a fresh working directory, once per process, under $TMPDIR when it is set, else on tmpfs
// when there is one, with an empty data/ in it, and makes standard output discard what it is
// given. Removed again when the process exits or a check fails; after a sanitizer's report, the
// one who set $TMPDIR removes it (scripts/fuzz does).
void preparar_pasta();

// Writes bytes to a file of the working directory, replacing what it held.
void escrever(const char* caminho, const uint8_t* bytes, size_t tamanho);

// Lays the data files out as the tests' shared example data set tests/exemplos/<conjunto> holds
// them; its files are read once, not on every input.
void escrever_exemplo(const char* conjunto);

// The whole file; fails when it cannot be read.
std::string ler(const char* caminho);

// Splits an input at its 0x1E bytes into at most partes parts; a part that the input does not
// reach is absent (nullptr). Each part is a pointer into dados and its size.
struct Parte {
    const uint8_t* bytes;
    size_t tamanho;
};
void dividir(const uint8_t* dados, size_t tamanho, Parte* partes, int total);

// Lays the data files out from the first three parts: an absent part leaves its file absent.
void escrever_ficheiros(const Parte* partes);

// Makes standard input (descriptor 0) read these bytes, from memory, until fechar_entrada.
void abrir_entrada(const uint8_t* bytes, size_t tamanho);
void fechar_entrada();

// Fails unless data/ holds the three data files and nothing else but, when copias_permitidas,
// copies (*.csv.bak, *.csv.bak.N). Returns the copies' names.
std::string verificar_pasta(bool copias_permitidas);

// Removes the copies that verificar_pasta listed.
void remover_copias(const std::string& copias);

// Removes every file in data/.
void esvaziar_pasta_dados();

// Empties the tables and loads data/ again; fails unless every file was read to its end, with no
// record refused and no copy made, giving back the tables as they were before.
void carregar_por_inteiro();

// Reports a broken property with what explains it, and aborts so that the fuzzer keeps the input.
[[noreturn]] void falhar(const char* propriedade, const std::string& detalhe);

} // namespace apoio_fuzz
