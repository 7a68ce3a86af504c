// Support for the fuzz targets: a scratch data directory made once, the input split into files and
// standard input, and the checks that a load took every byte of the data files. Every file is
// handled with plain system calls, as few as the checks allow: they are most of the cost of an
// execution.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio_fuzz.hpp"

#include "constantes.hpp"
#include "ficheiros_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "tabelas.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace apoio_fuzz {

const char* const FICHEIROS[3] = {apoio::FICHEIRO_PLANTAS, apoio::FICHEIRO_REGAS,
                                  apoio::FICHEIRO_TAREFAS};

namespace {

constexpr uint8_t SEPARADOR = 0x1E;
constexpr size_t BLOCO_LEITURA = 1 << 18;

std::string pasta_de_trabalho;
int entrada_original = -1;
// The example data set last read, and its three files.
std::string exemplo_lido;
std::string exemplo[3];

Fotografia antes;
Fotografia depois;

// Standard output goes nowhere, and without a system call: the menu flushes it before every read.
ssize_t descartar(void* /*cookie*/, const char* /*bytes*/, size_t tamanho) {
    return static_cast<ssize_t>(tamanho);
}

void remover_pasta() {
    esvaziar_pasta_dados();
    rmdir("data");
    rmdir(pasta_de_trabalho.c_str());
}

bool e_copia(const std::string& nome) {
    const size_t bak = nome.find(".csv.bak");
    if (bak == std::string::npos) {
        return false;
    }
    const size_t fim = bak + strlen(".csv.bak");
    if (fim == nome.size()) {
        return true;
    }
    return nome[fim] == '.' && fim + 1 < nome.size() &&
           nome.find_first_not_of("0123456789", fim + 1) == std::string::npos;
}

} // namespace

void preparar_pasta() {
    const char* base = getenv("TMPDIR");
    if (base == nullptr || base[0] == '\0') {
        base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    }
    std::string modelo = std::string(base) + "/hortivante-fuzz-XXXXXX";
    if (mkdtemp(modelo.data()) == nullptr || chdir(modelo.c_str()) != 0 ||
        mkdir("data", 0755) != 0) {
        falhar("scratch directory", modelo);
    }
    FILE* const nenhures = fopencookie(nullptr, "w", {nullptr, descartar, nullptr, nullptr});
    if (nenhures == nullptr) {
        falhar("standard output discarded", "");
    }
    stdout = nenhures;
    // The program writes its standard output through a stream of its own, on descriptor 1: that
    // descriptor is sent nowhere too (libFuzzer speaks on standard error).
    const int nada = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nada < 0 || dup2(nada, STDOUT_FILENO) < 0) {
        falhar("standard output discarded", "");
    }
    close(nada);
    pasta_de_trabalho = modelo;
    entrada_original = dup(STDIN_FILENO);
    atexit(remover_pasta);
}

void escrever(const char* caminho, const uint8_t* bytes, size_t tamanho) {
    const int descritor = open(caminho, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool escrito = descritor >= 0;
    while (escrito && tamanho > 0) {
        const ssize_t n = write(descritor, bytes, tamanho);
        escrito = n > 0;
        if (escrito) {
            bytes += n;
            tamanho -= static_cast<size_t>(n);
        }
    }
    if (descritor < 0 || close(descritor) != 0 || !escrito) {
        falhar("writing an input file", caminho);
    }
}

std::string ler(const char* caminho) {
    // Larger than any file a save can write, so that one read takes all of it.
    static char bloco[BLOCO_LEITURA];
    const int descritor = open(caminho, O_RDONLY | O_CLOEXEC);
    if (descritor < 0) {
        falhar("a saved file exists", caminho);
    }
    const ssize_t lidos = read(descritor, bloco, sizeof bloco);
    close(descritor);
    if (lidos < 0 || static_cast<size_t>(lidos) == sizeof bloco) {
        falhar("reading a saved file whole", caminho);
    }
    return {bloco, static_cast<size_t>(lidos)};
}

void dividir(const uint8_t* dados, size_t tamanho, Parte* partes, int total) {
    size_t inicio = 0;
    bool ha_parte = true;
    for (int i = 0; i < total; ++i) {
        if (!ha_parte) {
            partes[i] = {nullptr, 0};
            continue;
        }
        const void* const separador =
            i + 1 < total ? memchr(dados + inicio, SEPARADOR, tamanho - inicio) : nullptr;
        const size_t fim = separador != nullptr
                               ? static_cast<size_t>(static_cast<const uint8_t*>(separador) - dados)
                               : tamanho;
        partes[i] = {dados + inicio, fim - inicio};
        ha_parte = separador != nullptr;
        inicio = fim + 1;
    }
}

void escrever_ficheiros(const Parte* partes) {
    for (int i = 0; i < 3; ++i) {
        if (partes[i].bytes == nullptr) {
            unlink(FICHEIROS[i]);
        } else {
            escrever(FICHEIROS[i], partes[i].bytes, partes[i].tamanho);
        }
    }
}

void escrever_exemplo(const char* conjunto) {
    if (exemplo_lido != conjunto) {
        for (int i = 0; i < 3; ++i) {
            // data/plantas.csv comes from tests/exemplos/<conjunto>/plantas.csv.
            const std::string caminho =
                std::string(HORTIVANTE_EXEMPLOS) + "/" + conjunto + "/" + apoio::NOMES_DADOS[i];
            exemplo[i] = ler(caminho.c_str());
        }
        exemplo_lido = conjunto;
    }
    for (int i = 0; i < 3; ++i) {
        escrever(FICHEIROS[i], reinterpret_cast<const uint8_t*>(exemplo[i].data()),
                 exemplo[i].size());
    }
}

void abrir_entrada(const uint8_t* bytes, size_t tamanho) {
    // The program reads descriptor 0 itself: the bytes go there, in a file held in memory.
    const int memoria = memfd_create("entrada", MFD_CLOEXEC);
    bool escrito = memoria >= 0;
    for (size_t feito = 0; escrito && feito < tamanho;) {
        const ssize_t n = write(memoria, bytes + feito, tamanho - feito);
        escrito = n > 0;
        feito += escrito ? static_cast<size_t>(n) : 0;
    }
    if (!escrito || lseek(memoria, 0, SEEK_SET) != 0 || dup2(memoria, STDIN_FILENO) < 0) {
        falhar("standard input from memory", "");
    }
    close(memoria);
}

void fechar_entrada() {
    dup2(entrada_original, STDIN_FILENO);
}

std::string verificar_pasta(bool copias_permitidas) {
    std::string estranhos;
    std::string copias;
    int dados = 0;
    DIR* const pasta = opendir("data");
    if (pasta == nullptr) {
        falhar("opening data/", "");
    }
    for (const dirent* entrada = readdir(pasta); entrada != nullptr; entrada = readdir(pasta)) {
        const std::string nome = entrada->d_name;
        if (nome == "." || nome == "..") {
            continue;
        }
        if (nome == apoio::NOMES_DADOS[0] || nome == apoio::NOMES_DADOS[1] ||
            nome == apoio::NOMES_DADOS[2]) {
            ++dados;
        } else if (copias_permitidas && e_copia(nome)) {
            copias += nome + "\n";
        } else {
            estranhos += nome + "\n";
        }
    }
    closedir(pasta);
    if (!estranhos.empty()) {
        falhar(copias_permitidas ? "no temporary file is left behind"
                                 : "no copy and no temporary file after loading saved files",
               estranhos);
    }
    if (dados != 3) {
        falhar("every data file is saved", "");
    }
    return copias;
}

void remover_copias(const std::string& copias) {
    size_t inicio = 0;
    for (size_t fim = copias.find('\n'); fim != std::string::npos;
         fim = copias.find('\n', inicio)) {
        unlink(("data/" + copias.substr(inicio, fim - inicio)).c_str());
        inicio = fim + 1;
    }
}

void esvaziar_pasta_dados() {
    DIR* const pasta = opendir("data");
    if (pasta == nullptr) {
        return;
    }
    for (const dirent* entrada = readdir(pasta); entrada != nullptr; entrada = readdir(pasta)) {
        const std::string nome = entrada->d_name;
        if (nome != "." && nome != "..") {
            unlink(("data/" + nome).c_str());
        }
    }
    closedir(pasta);
}

void carregar_por_inteiro() {
    fotografar_tabelas(&antes);
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
    if (carregar_dados() != 1) {
        falhar("the saved files can be read", "");
    }
    // A record left unread or refused would make a copy, and leave the tables short.
    verificar_pasta(false);
    fotografar_tabelas(&depois);
    if (!iguais(antes, depois)) {
        // Only now is it worth describing: the tables as loaded, and their counts before.
        falhar("loading the saved files gives back the same tables",
               "before: " + std::to_string(antes.plantas) + " plants, " +
                   std::to_string(antes.regas) + " waterings, " + std::to_string(antes.tarefas) +
                   " tasks\n---- after loading ----\n" + descrever_tabelas());
    }
}

void falhar(const char* propriedade, const std::string& detalhe) {
    fprintf(stderr, "broken: %s\n%s\n", propriedade, detalhe.c_str());
    if (!pasta_de_trabalho.empty()) {
        remover_pasta();
    }
    abort();
}

} // namespace apoio_fuzz
