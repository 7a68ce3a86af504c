// Support for the fuzz targets: a scratch data directory, and the checks that a load took every
// byte of the data files.
#pragma once

#include <cstddef>
#include <string>

namespace apoio_fuzz {

// Makes a fresh working directory, on tmpfs when there is one (every save syncs), with an empty
// data/ in it, and sends standard output to /dev/null.
void preparar_pasta();

// Writes bytes to a file of the working directory.
void escrever(const char* caminho, const unsigned char* bytes, size_t tamanho);

// Removes every file in data/.
void esvaziar_pasta_dados();

// The names in data/ that are neither a data file nor a copy, one per line: temporary files left
// behind. Empty when there are none.
std::string ficheiros_estranhos(bool copias_permitidas);

// Empties the tables and loads data/ again; aborts unless every file was read to its end, with no
// record refused and no copy made, giving back the tables as they were before.
void carregar_por_inteiro();

// Reports a broken property with what explains it, and aborts so that the fuzzer keeps the input.
[[noreturn]] void falhar(const char* propriedade, const std::string& detalhe);

} // namespace apoio_fuzz
