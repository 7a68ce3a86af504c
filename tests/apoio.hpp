// Test support: standard input from real files, standard output captured, and a scratch
// working directory.
#pragma once

#include <functional>
#include <string>

namespace apoio {

// Makes standard input read these bytes from a real file, from its start.
void usar_entrada(const std::string& bytes);

// What remains unread on standard input.
std::string resto_da_entrada();

// Runs accao and returns everything it wrote to standard output.
std::string capturar_saida(const std::function<void()>& accao);

// Bytes of a file; empty when it cannot be read.
std::string ler_ficheiro(const std::string& caminho);
bool existe(const std::string& caminho);
void escrever_ficheiro(const std::string& caminho, const std::string& bytes);

// A fresh directory that is the working directory while the object lives.
class PastaTemporaria {
  public:
    PastaTemporaria();
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::string& caminho() const {
        return caminho_;
    }

  private:
    std::string caminho_;
    std::string anterior_;
};

} // namespace apoio
