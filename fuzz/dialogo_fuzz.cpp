// Arbitrary bytes as standard input to the real menu loop, starting each time from the same small
// data set. The run must end (the input always ends), leave through the end-of-input rule with
// its data saved, and leave files that load in full into the tables it ended with.

#include "apoio_fuzz.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

// The program's entry point, built under this name for the fuzzer (see CMakeLists.txt).
int executar_hortivante();

namespace {

const char* const ENTRADA = "entrada";

struct FicheiroInicial {
    const char* caminho;
    const char* bytes;
};

const FicheiroInicial DADOS_INICIAIS[] = {
    {"data/plantas.csv", "1,Rosa,Rosa sp,10/05/2026,3,95\n"
                         "2,Manjericão,Ocimum basilicum,10/05/2026,7,98\n"},
    {"data/regas.csv", "1,1,96,500\n"},
    {"data/tarefas.csv", "1,Regar plantas,15,1\n2,Adubar a roseira,120,0\n"},
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    apoio_fuzz::preparar_pasta();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    apoio_fuzz::esvaziar_pasta_dados();
    for (const FicheiroInicial& ficheiro : DADOS_INICIAIS) {
        apoio_fuzz::escrever(ficheiro.caminho,
                             reinterpret_cast<const unsigned char*>(ficheiro.bytes),
                             strlen(ficheiro.bytes));
    }
    apoio_fuzz::escrever(ENTRADA, dados, tamanho);
    if (freopen(ENTRADA, "r", stdin) == nullptr) {
        apoio_fuzz::falhar("standard input from the input file", "");
    }
    if (executar_hortivante() != 0) {
        apoio_fuzz::falhar("a run in a writable data directory ends with status 0", "");
    }
    const std::string estranhos = apoio_fuzz::ficheiros_estranhos(false);
    if (!estranhos.empty()) {
        apoio_fuzz::falhar("a run leaves no temporary file", estranhos);
    }
    apoio_fuzz::carregar_por_inteiro();
    return 0;
}
