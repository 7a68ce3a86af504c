// Test support: standard input from real files, standard output captured, and a scratch
// working directory.

#include "apoio.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace apoio {

namespace {

std::string criar_pasta(const char* modelo) {
    std::string caminho = (std::filesystem::temp_directory_path() / modelo).string();
    if (mkdtemp(caminho.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return caminho;
}

std::string ficheiro_de_entrada() {
    static const std::string pasta = criar_pasta("hortivante-entrada-XXXXXX");
    return pasta + "/entrada";
}

} // namespace

void usar_entrada(const std::string& bytes) {
    const std::string caminho = ficheiro_de_entrada();
    escrever_ficheiro(caminho, bytes);
    if (freopen(caminho.c_str(), "r", stdin) == nullptr) {
        throw std::runtime_error("freopen stdin");
    }
}

std::string resto_da_entrada() {
    std::string resto;
    for (int c = getchar(); c != EOF; c = getchar()) {
        resto.push_back(static_cast<char>(c));
    }
    return resto;
}

std::string capturar_saida(const std::function<void()>& accao) {
    fflush(stdout);
    FILE* destino = tmpfile();
    const int original = dup(STDOUT_FILENO);
    if (destino == nullptr || original < 0 || dup2(fileno(destino), STDOUT_FILENO) < 0) {
        throw std::runtime_error("capture stdout");
    }
    accao();
    fflush(stdout);
    dup2(original, STDOUT_FILENO);
    close(original);
    std::string saida;
    rewind(destino);
    for (int c = getc(destino); c != EOF; c = getc(destino)) {
        saida.push_back(static_cast<char>(c));
    }
    fclose(destino);
    return saida;
}

std::string ler_ficheiro(const std::string& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    return bytes.str();
}

bool existe(const std::string& caminho) {
    return std::filesystem::exists(std::filesystem::symlink_status(caminho));
}

void escrever_ficheiro(const std::string& caminho, const std::string& bytes) {
    std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
    saida << bytes;
    if (!saida) {
        throw std::runtime_error("write " + caminho);
    }
}

PastaTemporaria::PastaTemporaria()
    : caminho_(criar_pasta("hortivante-teste-XXXXXX")),
      anterior_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(caminho_);
}

PastaTemporaria::~PastaTemporaria() {
    std::filesystem::current_path(anterior_);
    std::error_code ignorado;
    std::filesystem::remove_all(caminho_, ignorado);
}

} // namespace apoio
