// Support for the fuzz targets: a scratch data directory, and the checks that a load took every
// byte of the data files.

#include "apoio_fuzz.hpp"

#include "ficheiros_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "tabelas.hpp"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace apoio_fuzz {

namespace {

std::string pasta_de_trabalho;

void remover_pasta() {
    esvaziar_pasta_dados();
    rmdir("data");
    unlink("entrada");
    rmdir(pasta_de_trabalho.c_str());
}

bool termina_em(const std::string& nome, const std::string& sufixo) {
    return nome.size() >= sufixo.size() &&
           nome.compare(nome.size() - sufixo.size(), sufixo.size(), sufixo) == 0;
}

} // namespace

void preparar_pasta() {
    const char* const base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : P_tmpdir;
    std::string modelo = std::string(base) + "/hortivante-fuzz-XXXXXX";
    if (mkdtemp(modelo.data()) == nullptr || chdir(modelo.c_str()) != 0 ||
        mkdir("data", 0755) != 0 || freopen("/dev/null", "w", stdout) == nullptr) {
        falhar("scratch directory", modelo);
    }
    pasta_de_trabalho = modelo;
    atexit(remover_pasta);
}

void escrever(const char* caminho, const unsigned char* bytes, size_t tamanho) {
    FILE* const ficheiro = fopen(caminho, "wb");
    if (ficheiro == nullptr || fwrite(bytes, 1, tamanho, ficheiro) != tamanho ||
        fclose(ficheiro) != 0) {
        falhar("writing an input file", caminho);
    }
}

void esvaziar_pasta_dados() {
    DIR* const pasta = opendir("data");
    if (pasta == nullptr) {
        falhar("opening data/", "");
    }
    for (const dirent* entrada = readdir(pasta); entrada != nullptr; entrada = readdir(pasta)) {
        const std::string nome = entrada->d_name;
        if (nome != "." && nome != "..") {
            unlink(("data/" + nome).c_str());
        }
    }
    closedir(pasta);
}

std::string ficheiros_estranhos(bool copias_permitidas) {
    std::string estranhos;
    DIR* const pasta = opendir("data");
    if (pasta == nullptr) {
        falhar("opening data/", "");
    }
    for (const dirent* entrada = readdir(pasta); entrada != nullptr; entrada = readdir(pasta)) {
        const std::string nome = entrada->d_name;
        const bool dados = nome == "." || nome == ".." || nome == "plantas.csv" ||
                           nome == "regas.csv" || nome == "tarefas.csv";
        if (!dados && !(copias_permitidas && termina_em(nome, ".csv.bak"))) {
            estranhos += nome + "\n";
        }
    }
    closedir(pasta);
    return estranhos;
}

void carregar_por_inteiro() {
    const std::string esperado = descrever_tabelas();
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
    if (carregar_dados() != 1) {
        falhar("the saved files can be read", "");
    }
    // A record left unread or refused would make a copy, and leave the tables short.
    const std::string estranhos = ficheiros_estranhos(false);
    if (!estranhos.empty()) {
        falhar("no copy and no temporary file after loading saved files", estranhos);
    }
    for (const char* caminho : {"data/plantas.csv", "data/regas.csv", "data/tarefas.csv"}) {
        if (access(caminho, R_OK) != 0) {
            falhar("every data file is saved", caminho);
        }
    }
    if (descrever_tabelas() != esperado) {
        falhar("loading the saved files gives back the same tables",
               esperado + "\n---- after loading ----\n" + descrever_tabelas());
    }
}

void falhar(const char* propriedade, const std::string& detalhe) {
    fprintf(stderr, "broken: %s\n%s\n", propriedade, detalhe.c_str());
    abort();
}

} // namespace apoio_fuzz
