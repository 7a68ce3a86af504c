// ficheiros_dados: the three tables kept on disk as comma-separated files under data/.
//
// Loading replays every record through its registry, so that a stored record passes the same
// checks as one typed at the menu. Saving never rewrites a data file in place: each table goes to
// a temporary file first, and only when all three are on disk are they renamed over the data
// files, so that a crash leaves every file wholly old or wholly new.

#include "ficheiros_dados.hpp"

#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "utils.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr const char* PASTA_DADOS = "data";
constexpr int CAPACIDADE_CAMINHO = 64;
constexpr char SUFIXO_TEMPORARIO[] = ".tmp";
constexpr char SUFIXO_COPIA[] = ".bak";
constexpr int BLOCO_COPIA = 4096;

int descritor_bloqueio = -1;

// The reading of one data file, record after record.
struct Leitor {
    FILE* fluxo;
    long inicio_registo; // offset of the current record's first byte
    bool recusado;       // a registry refused one of the records read
};

// A file being written under a temporary name beside its destination.
struct Temporario {
    char caminho[CAPACIDADE_CAMINHO + sizeof SUFIXO_TEMPORARIO];
    FILE* fluxo;
};

bool ler_campo_numero(Leitor* leitor, int* valor) {
    return ler_numero(leitor->fluxo, valor) == Leitura::numero;
}

bool ler_virgula(Leitor* leitor) {
    return getc(leitor->fluxo) == ',';
}

// One to largura bytes up to the next comma, taken as they lie: blanks and line breaks are text.
bool ler_campo_texto(Leitor* leitor, char* destino, int largura) {
    int lidos = 0;
    while (lidos < largura) {
        const int c = getc(leitor->fluxo);
        if (c == EOF) {
            break;
        }
        if (c == ',') {
            ungetc(c, leitor->fluxo);
            break;
        }
        destino[lidos++] = static_cast<char>(c);
    }
    destino[lidos] = '\0';
    return lidos > 0;
}

// Passes over the white space that ends the previous record. False at the end of the file.
bool ha_registo(Leitor* leitor) {
    int c = getc(leitor->fluxo);
    while (isspace(c) != 0) {
        c = getc(leitor->fluxo);
    }
    if (c == EOF) {
        return false;
    }
    ungetc(c, leitor->fluxo);
    leitor->inicio_registo = ftell(leitor->fluxo);
    return true;
}

// Each carregar_* reads one record and hands it to its registry. False when the record cannot be
// read in full; a record read but refused sets leitor->recusado.
bool carregar_planta(Leitor* leitor) {
    Planta p{};
    const bool lido = ler_campo_numero(leitor, &p.id) && ler_virgula(leitor) &&
                      ler_campo_texto(leitor, p.nome, sizeof p.nome - 1) && ler_virgula(leitor) &&
                      ler_campo_texto(leitor, p.especie, sizeof p.especie - 1) &&
                      ler_virgula(leitor) &&
                      ler_campo_texto(leitor, p.data_plantio, sizeof p.data_plantio - 1) &&
                      ler_virgula(leitor) && ler_campo_numero(leitor, &p.intervalo_rega) &&
                      ler_virgula(leitor) && ler_campo_numero(leitor, &p.ultima_rega);
    if (!lido) {
        return false;
    }
    if (adicionar_planta(p.id, p.nome, p.especie, p.data_plantio, p.intervalo_rega,
                         p.ultima_rega) == 0) {
        leitor->recusado = true;
    }
    return true;
}

bool carregar_rega(Leitor* leitor) {
    Rega r{};
    const bool lido = ler_campo_numero(leitor, &r.id) && ler_virgula(leitor) &&
                      ler_campo_numero(leitor, &r.id_planta) && ler_virgula(leitor) &&
                      ler_campo_numero(leitor, &r.data) && ler_virgula(leitor) &&
                      ler_campo_numero(leitor, &r.quantidade_ml);
    if (!lido) {
        return false;
    }
    // The stored identifier is dropped: the log numbers its waterings afresh.
    if (registrar_rega(r.id_planta, r.data, r.quantidade_ml) == 0) {
        leitor->recusado = true;
    }
    return true;
}

bool carregar_tarefa(Leitor* leitor) {
    Tarefa t{};
    const bool lido = ler_campo_numero(leitor, &t.id) && ler_virgula(leitor) &&
                      ler_campo_texto(leitor, t.descricao, sizeof t.descricao - 1) &&
                      ler_virgula(leitor) && ler_campo_numero(leitor, &t.data_prevista) &&
                      ler_virgula(leitor) && ler_campo_numero(leitor, &t.concluida);
    if (!lido) {
        return false;
    }
    if (criar_tarefa(t.descricao, t.data_prevista) == 0) {
        leitor->recusado = true;
        return true;
    }
    // The task just created, not the stored identifier: a hand-edited file must never mark
    // another task done.
    if (t.concluida == 1) {
        concluir_tarefa(get_total_tarefas());
    }
    return true;
}

bool escrever_plantas(FILE* fluxo) {
    Planta p{};
    for (int i = 0; obter_planta_na_posicao(i, &p) != 0; ++i) {
        if (fprintf(fluxo, "%d,%s,%s,%s,%d,%d\n", p.id, p.nome, p.especie, p.data_plantio,
                    p.intervalo_rega, p.ultima_rega) < 0) {
            return false;
        }
    }
    return true;
}

bool escrever_regas(FILE* fluxo) {
    Rega r{};
    for (int id = 1; obter_rega(id, &r) != 0; ++id) {
        if (fprintf(fluxo, "%d,%d,%d,%d\n", r.id, r.id_planta, r.data, r.quantidade_ml) < 0) {
            return false;
        }
    }
    return true;
}

bool escrever_tarefas(FILE* fluxo) {
    Tarefa t{};
    for (int id = 1; obter_tarefa(id, &t) != 0; ++id) {
        if (fprintf(fluxo, "%d,%s,%d,%d\n", t.id, t.descricao, t.data_prevista, t.concluida) < 0) {
            return false;
        }
    }
    return true;
}

struct FicheiroDados {
    const char* caminho;
    const char* registos; // what the count line calls the records
    int (*esvaziar)();
    bool (*carregar_registo)(Leitor*);
    int (*contar)();
    bool (*escrever)(FILE*);
};

// In this order: waterings are replayed after the plants they name.
const FicheiroDados FICHEIROS[] = {
    {"data/plantas.csv", "Plantas", inicializar_plantas, carregar_planta, get_total_plantas,
     escrever_plantas},
    {"data/regas.csv", "Regas", inicializar_regas, carregar_rega, get_total_regas, escrever_regas},
    {"data/tarefas.csv", "Tarefas", inicializar_tarefas, carregar_tarefa, get_total_tarefas,
     escrever_tarefas},
};
constexpr int TOTAL_FICHEIROS = sizeof FICHEIROS / sizeof FICHEIROS[0];

bool sincronizar_pasta() {
    const int descritor = open(PASTA_DADOS, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descritor < 0) {
        return false;
    }
    const bool sincronizada = fsync(descritor) == 0;
    return close(descritor) == 0 && sincronizada;
}

// Creates destino + SUFIXO_TEMPORARIO exclusively, with the mode a plain create gives. The lock
// keeps a second running program out, so a file already there is what a run cut short left behind.
bool criar_temporario(Temporario* temporario, const char* destino) {
    temporario->fluxo = nullptr;
    snprintf(temporario->caminho, sizeof temporario->caminho, "%s%s", destino, SUFIXO_TEMPORARIO);
    unlink(temporario->caminho);
    const int descritor = open(temporario->caminho, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descritor < 0) {
        return false;
    }
    temporario->fluxo = fdopen(descritor, "w");
    if (temporario->fluxo == nullptr) {
        close(descritor);
        unlink(temporario->caminho);
        return false;
    }
    return true;
}

// Puts the file's bytes on the disk and closes it. False when any of that failed.
bool fechar_temporario(Temporario* temporario) {
    FILE* const fluxo = temporario->fluxo;
    temporario->fluxo = nullptr;
    const bool escrito = fflush(fluxo) == 0 && ferror(fluxo) == 0 && fsync(fileno(fluxo)) == 0;
    return fclose(fluxo) == 0 && escrito;
}

void descartar_temporario(Temporario* temporario) {
    if (temporario->fluxo != nullptr) {
        fclose(temporario->fluxo);
        temporario->fluxo = nullptr;
    }
    unlink(temporario->caminho);
}

bool copiar_bytes(FILE* origem, FILE* destino) {
    if (fseek(origem, 0, SEEK_SET) != 0) {
        return false;
    }
    char bloco[BLOCO_COPIA];
    size_t lidos = 0;
    while ((lidos = fread(bloco, 1, sizeof bloco, origem)) > 0) {
        if (fwrite(bloco, 1, lidos, destino) != lidos) {
            return false;
        }
    }
    return ferror(origem) == 0;
}

// Replaces copia with the bytes of origem, all at once.
bool copiar_ficheiro(FILE* origem, const char* copia) {
    Temporario temporario{};
    if (!criar_temporario(&temporario, copia)) {
        return false;
    }
    const bool copiado = copiar_bytes(origem, temporario.fluxo);
    if (!fechar_temporario(&temporario) || !copiado || rename(temporario.caminho, copia) != 0) {
        descartar_temporario(&temporario);
        return false;
    }
    return sincronizar_pasta();
}

void guardar_copia(FILE* origem, const char* caminho) {
    char copia[CAPACIDADE_CAMINHO];
    snprintf(copia, sizeof copia, "%s%s", caminho, SUFIXO_COPIA);
    if (copiar_ficheiro(origem, copia)) {
        printf("Aviso: cópia do ficheiro original guardada em %s\n", copia);
    } else {
        printf("Erro ao criar a cópia %s\n", copia);
    }
}

// The 1-based line on which the byte at this offset stands.
int contar_linha(FILE* fluxo, long deslocamento) {
    int linha = 1;
    if (deslocamento < 0 || fseek(fluxo, 0, SEEK_SET) != 0) {
        return linha;
    }
    for (long i = 0; i < deslocamento; ++i) {
        const int c = getc(fluxo);
        if (c == EOF) {
            break;
        }
        if (c == '\n' && linha < INT_MAX) {
            ++linha;
        }
    }
    return linha;
}

// Reads the records until one cannot be read in full; then warns about what was left unread and
// keeps a copy of a file that was not taken whole. False when the file exists but cannot be read.
bool carregar_ficheiro(const FicheiroDados& ficheiro) {
    FILE* const fluxo = fopen(ficheiro.caminho, "r");
    if (fluxo == nullptr) {
        if (errno != ENOENT) {
            printf("Erro: não foi possível ler %s\n", ficheiro.caminho);
            return false;
        }
        printf("Ficheiro %s não encontrado. A criar novo...\n", ficheiro.caminho);
        return true;
    }
    ficheiro.esvaziar();
    Leitor leitor{fluxo, 0, false};
    bool interrompido = false;
    while (!interrompido && ha_registo(&leitor)) {
        interrompido = !ficheiro.carregar_registo(&leitor);
    }
    if (ferror(fluxo) != 0) {
        fclose(fluxo);
        printf("Erro: não foi possível ler %s\n", ficheiro.caminho);
        return false;
    }
    if (interrompido) {
        printf("Aviso: %s: a linha %d não pôde ser lida; o resto do ficheiro não foi carregado.\n",
               ficheiro.caminho, contar_linha(fluxo, leitor.inicio_registo));
    }
    if (interrompido || leitor.recusado) {
        guardar_copia(fluxo, ficheiro.caminho);
    }
    fclose(fluxo);
    printf("%s carregadas: %d\n", ficheiro.registos, ficheiro.contar());
    return true;
}

void descartar_temporarios(Temporario* temporarios, int primeiro, int fim) {
    for (int i = primeiro; i < fim; ++i) {
        descartar_temporario(&temporarios[i]);
    }
}

} // namespace

int bloquear_pasta_dados() {
    const int descritor = open(PASTA_DADOS, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descritor < 0) {
        return 1;
    }
    if (flock(descritor, LOCK_EX | LOCK_NB) != 0) {
        const bool ocupada = errno == EWOULDBLOCK;
        close(descritor);
        if (ocupada) {
            puts("Erro: a pasta data já está a ser usada por outra execução do programa.");
            return 0;
        }
        return 1;
    }
    descritor_bloqueio = descritor;
    return 1;
}

void libertar_pasta_dados() {
    if (descritor_bloqueio >= 0) {
        close(descritor_bloqueio);
        descritor_bloqueio = -1;
    }
}

int carregar_dados() {
    // all_of stops at the first file that cannot be read: the files after it stay unread.
    return std::all_of(std::begin(FICHEIROS), std::end(FICHEIROS), carregar_ficheiro) ? 1 : 0;
}

int guardar_dados() {
    Temporario temporarios[TOTAL_FICHEIROS] = {};
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        const FicheiroDados& ficheiro = FICHEIROS[i];
        if (!criar_temporario(&temporarios[i], ficheiro.caminho)) {
            printf("Erro ao abrir %s para escrita\n", ficheiro.caminho);
            descartar_temporarios(temporarios, 0, i);
            return 0;
        }
        const bool escrito = ficheiro.escrever(temporarios[i].fluxo);
        if (!fechar_temporario(&temporarios[i]) || !escrito) {
            printf("Erro ao escrever %s\n", ficheiro.caminho);
            descartar_temporarios(temporarios, 0, i + 1);
            return 0;
        }
    }
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (rename(temporarios[i].caminho, FICHEIROS[i].caminho) != 0) {
            printf("Erro ao escrever %s\n", FICHEIROS[i].caminho);
            descartar_temporarios(temporarios, i, TOTAL_FICHEIROS);
            return 0;
        }
    }
    if (!sincronizar_pasta()) {
        printf("Erro ao escrever %s\n", PASTA_DADOS);
        return 0;
    }
    puts("Dados guardados com sucesso!");
    return 1;
}
