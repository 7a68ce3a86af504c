// Arbitrary bytes as the three data files: load, save, load again. The second load must read
// every saved file to its end, refuse nothing, and give back the same tables; saving once more
// must write the same bytes.
//
// Input: the plants file, a 0x1E byte, the waterings file, a 0x1E byte, the tasks file. A file
// whose part is missing (fewer separators) is absent.

#include "apoio_fuzz.hpp"
#include "ficheiros_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char* const FICHEIROS[] = {"data/plantas.csv", "data/regas.csv", "data/tarefas.csv"};
const char* const COPIAS[] = {"data/plantas.csv.bak", "data/regas.csv.bak", "data/tarefas.csv.bak"};
constexpr unsigned char SEPARADOR = 0x1E;

void escrever_ficheiros(const uint8_t* dados, size_t tamanho) {
    apoio_fuzz::esvaziar_pasta_dados();
    size_t inicio = 0;
    for (int i = 0; i < 3 && inicio <= tamanho; ++i) {
        const void* const separador =
            i < 2 ? memchr(dados + inicio, SEPARADOR, tamanho - inicio) : nullptr;
        const size_t fim = separador != nullptr
                               ? static_cast<size_t>(static_cast<const uint8_t*>(separador) - dados)
                               : tamanho;
        apoio_fuzz::escrever(FICHEIROS[i], dados + inicio, fim - inicio);
        if (separador == nullptr) {
            break;
        }
        inicio = fim + 1;
    }
}

std::string ficheiros_guardados() {
    std::string bytes;
    for (const char* caminho : FICHEIROS) {
        FILE* const ficheiro = fopen(caminho, "rb");
        if (ficheiro == nullptr) {
            apoio_fuzz::falhar("a saved file exists", caminho);
        }
        for (int c = getc(ficheiro); c != EOF; c = getc(ficheiro)) {
            bytes.push_back(static_cast<char>(c));
        }
        fclose(ficheiro);
        bytes += "\n--\n";
    }
    return bytes;
}

void guardar() {
    if (guardar_dados() != 1) {
        apoio_fuzz::falhar("saving into a data directory succeeds", "");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    apoio_fuzz::preparar_pasta();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    escrever_ficheiros(dados, tamanho);
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
    if (carregar_dados() != 1) {
        return 0;
    }
    guardar();
    const std::string guardados = ficheiros_guardados();
    for (const char* copia : COPIAS) {
        unlink(copia);
    }
    apoio_fuzz::carregar_por_inteiro();
    guardar();
    if (ficheiros_guardados() != guardados) {
        apoio_fuzz::falhar("saving the reloaded tables writes the same bytes", guardados);
    }
    return 0;
}
