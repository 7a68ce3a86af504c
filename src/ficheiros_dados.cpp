// ficheiros_dados: the three tables kept on disk as comma-separated files under data/.
//
// Loading replays every record through its registry, so that a stored record passes the same
// checks as one typed at the menu. Saving formats each table over the bytes this run last read or
// wrote of its file, and replaces (substituicao_ficheiros) only the files whose bytes change or
// that are no longer the file last seen. The waterings are renamed into place first and the plants
// last: loading recomputes a plant's last-watering day from its waterings, so a save cut short
// between its renames still reloads as the result of one whole command.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros_dados.hpp"

#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "substituicao_ficheiros.hpp"
#include "utils.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* PASTA_DADOS = "data";
constexpr char SUFIXO_COPIA[] = ".bak";
// The copies after file.bak: file.bak.1 to file.bak.999.
constexpr int OUTRAS_COPIAS = 999;
// A data file's path with the longest copy suffix, ".bak.999".
constexpr int CAPACIDADE_CAMINHO_COPIA = 64;
constexpr int BLOCO_LINHAS = 4096;
constexpr int CAPACIDADE_CONTAGEM = 64;

// The widest number a field holds, "-2147483648", and the room juntar_inteiro asks for.
constexpr int LARGURA_INTEIRO = 11;
constexpr int FOLGA_INTEIRO = 20;

// The longest line of each file: every field at its widest, the commas and the line feed.
constexpr int LINHA_PLANTA = 3 * LARGURA_INTEIRO + static_cast<int>(sizeof(Planta::nome)) - 1 +
                             static_cast<int>(sizeof(Planta::especie)) - 1 +
                             static_cast<int>(sizeof(Planta::data_plantio)) - 1 + 6;
constexpr int LINHA_REGA = 4 * LARGURA_INTEIRO + 4;
constexpr int LINHA_TAREFA =
    3 * LARGURA_INTEIRO + static_cast<int>(sizeof(Tarefa::descricao)) - 1 + 4;

// Each file's bytes as this run last read or wrote them. A full table fits, so these buffers also
// serve as the blocks in which a larger, hand-edited file is read.
char bytes_plantas[MAX_PLANTAS * LINHA_PLANTA];
char bytes_regas[MAX_REGAS * LINHA_REGA];
char bytes_tarefas[MAX_TAREFAS * LINHA_TAREFA];

int descritor_bloqueio = -1;

// The reading of one data file, record after record.
struct Leitor {
    LeitorBlocos blocos;
    long long inicio_registo; // offset of the current record's first byte
    bool recusado;            // a registry refused one of the records read
};

// The new bytes of a data file, laid over the bytes last known of it, so that they are compared
// while they are formatted.
struct Escrita {
    char* bytes;
    int tamanho;    // the bytes formatted so far
    int conhecidos; // the bytes known of the file; -1 when none are
    bool alterada;  // the new bytes differ from the known ones
};

void juntar_linha(Escrita* escrita, const char* linha, const char* fim) {
    const int tamanho = static_cast<int>(fim - linha);
    const size_t bytes = static_cast<size_t>(tamanho);
    char* const destino = escrita->bytes + escrita->tamanho;
    if (!escrita->alterada &&
        (escrita->tamanho + tamanho > escrita->conhecidos || memcmp(destino, linha, bytes) != 0)) {
        escrita->alterada = true;
    }
    if (escrita->alterada) {
        memcpy(destino, linha, bytes);
    }
    escrita->tamanho += tamanho;
}

char* juntar_campo_inteiro(char* destino, int valor) {
    *destino = ',';
    return juntar_inteiro(destino + 1, valor);
}

char* juntar_campo_texto(char* destino, const char* texto) {
    *destino = ',';
    return juntar_texto(destino + 1, texto);
}

// Each formatar_* writes its table, one line per record in table order, by its file's template.
void formatar_plantas(Escrita* escrita) {
    Planta p{};
    char linha[LINHA_PLANTA + FOLGA_INTEIRO];
    for (int i = 0; obter_planta_na_posicao(i, &p) != 0; ++i) {
        char* fim = juntar_inteiro(linha, p.id);
        fim = juntar_campo_texto(fim, p.nome);
        fim = juntar_campo_texto(fim, p.especie);
        fim = juntar_campo_texto(fim, p.data_plantio);
        fim = juntar_campo_inteiro(fim, p.intervalo_rega);
        fim = juntar_campo_inteiro(fim, p.ultima_rega);
        *fim++ = '\n';
        juntar_linha(escrita, linha, fim);
    }
}

void formatar_regas(Escrita* escrita) {
    Rega r{};
    char linha[LINHA_REGA + FOLGA_INTEIRO];
    for (int id = 1; obter_rega(id, &r) != 0; ++id) {
        char* fim = juntar_inteiro(linha, r.id);
        fim = juntar_campo_inteiro(fim, r.id_planta);
        fim = juntar_campo_inteiro(fim, r.data);
        fim = juntar_campo_inteiro(fim, r.quantidade_ml);
        *fim++ = '\n';
        juntar_linha(escrita, linha, fim);
    }
}

void formatar_tarefas(Escrita* escrita) {
    Tarefa t{};
    char linha[LINHA_TAREFA + FOLGA_INTEIRO];
    for (int id = 1; obter_tarefa(id, &t) != 0; ++id) {
        char* fim = juntar_inteiro(linha, t.id);
        fim = juntar_campo_texto(fim, t.descricao);
        fim = juntar_campo_inteiro(fim, t.data_prevista);
        fim = juntar_campo_inteiro(fim, t.concluida);
        *fim++ = '\n';
        juntar_linha(escrita, linha, fim);
    }
}

bool ler_campo_numero(Leitor* leitor, int* valor) {
    return ler_numero(&leitor->blocos, valor) == Leitura::numero;
}

bool ler_virgula(Leitor* leitor) {
    return tomar_byte(&leitor->blocos) == ',';
}

// One to largura bytes up to the next comma, taken as they lie: blanks and line breaks are text.
// A NUL byte fails the field: a text cut at it would lose the rest without a word.
bool ler_campo_texto(Leitor* leitor, char* destino, int largura) {
    int lidos = 0;
    while (lidos < largura) {
        const int c = tomar_byte(&leitor->blocos);
        if (c == EOF) {
            break;
        }
        if (c == ',') {
            devolver_byte(&leitor->blocos);
            break;
        }
        if (c == '\0') {
            return false;
        }
        destino[lidos++] = static_cast<char>(c);
    }
    destino[lidos] = '\0';
    return lidos > 0;
}

// Passes over the white space that ends the previous record. False at the end of the file.
bool ha_registo(Leitor* leitor) {
    int c = tomar_byte(&leitor->blocos);
    while (e_espaco(c)) {
        c = tomar_byte(&leitor->blocos);
    }
    if (c == EOF) {
        return false;
    }
    devolver_byte(&leitor->blocos);
    leitor->inicio_registo = posicao_no_ficheiro(&leitor->blocos);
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

struct FicheiroDados {
    const char* caminho;
    const char* registos; // what the count line calls the records
    char* bytes;
    int capacidade;
    int (*esvaziar)();
    bool (*carregar_registo)(Leitor*);
    int (*contar)();
    void (*formatar)(Escrita*);
};

// In this order: waterings are replayed after the plants they name.
const FicheiroDados FICHEIROS[] = {
    {"data/plantas.csv", "Plantas", bytes_plantas, sizeof bytes_plantas, inicializar_plantas,
     carregar_planta, get_total_plantas, formatar_plantas},
    {"data/regas.csv", "Regas", bytes_regas, sizeof bytes_regas, inicializar_regas, carregar_rega,
     get_total_regas, formatar_regas},
    {"data/tarefas.csv", "Tarefas", bytes_tarefas, sizeof bytes_tarefas, inicializar_tarefas,
     carregar_tarefa, get_total_tarefas, formatar_tarefas},
};
constexpr int TOTAL_FICHEIROS = sizeof FICHEIROS / sizeof FICHEIROS[0];

// The order of the renames: waterings, tasks, plants (see the top of this file).
constexpr int ORDEM_DAS_RENOMEACOES[TOTAL_FICHEIROS] = {1, 2, 0};

// What this run knows of each data file: its bytes lie in its buffer while tamanho is not -1,
// for as long as its path names the file of that identity.
struct Conhecido {
    int tamanho;
    Identidade identidade;
};

Conhecido conhecidos[TOTAL_FICHEIROS] = {{-1, {}}, {-1, {}}, {-1, {}}};

// The 1-based line on which the byte at this offset stands.
int contar_linha(int descritor, long long deslocamento) {
    int linha = 1;
    char bloco[BLOCO_LINHAS];
    long long lido = 0;
    while (lido < deslocamento) {
        const long long falta = deslocamento - lido;
        const size_t pedido = falta < BLOCO_LINHAS ? static_cast<size_t>(falta) : sizeof bloco;
        const ssize_t obtidos = pread(descritor, bloco, pedido, lido);
        if (obtidos <= 0) {
            break;
        }
        for (ssize_t i = 0; i < obtidos; ++i) {
            if (bloco[i] == '\n' && linha < INT_MAX) {
                ++linha;
            }
        }
        lido += obtidos;
    }
    return linha;
}

// The first of file.bak, file.bak.1, ... that names nothing at all. False when none is free.
bool escolher_copia(const char* caminho, char* copia) {
    for (int numero = 0; numero <= OUTRAS_COPIAS; ++numero) {
        if (numero == 0) {
            snprintf(copia, CAPACIDADE_CAMINHO_COPIA, "%s%s", caminho, SUFIXO_COPIA);
        } else {
            snprintf(copia, CAPACIDADE_CAMINHO_COPIA, "%s%s.%d", caminho, SUFIXO_COPIA, numero);
        }
        struct stat estado {};
        if (lstat(copia, &estado) != 0 && errno == ENOENT) {
            return true;
        }
    }
    snprintf(copia, CAPACIDADE_CAMINHO_COPIA, "%s%s", caminho, SUFIXO_COPIA);
    return false;
}

bool copiar_bytes(int origem, Substituicao* substituicao, char* bloco, int capacidade) {
    long long lido = 0;
    for (;;) {
        const ssize_t obtidos = pread(origem, bloco, static_cast<size_t>(capacidade), lido);
        if (obtidos < 0 && errno == EINTR) {
            continue;
        }
        if (obtidos < 0) {
            return false;
        }
        if (obtidos == 0) {
            return true;
        }
        if (escrever_substituicao(substituicao, bloco, static_cast<size_t>(obtidos)) == 0) {
            return false;
        }
        lido += obtidos;
    }
}

// Copies the open data file, whole, to a copy that replaces nothing, with the file's owner and
// permission bits; bloco serves as the copy's buffer. False, with the messages, when no copy
// was made: the caller must then not go on.
bool guardar_copia(int origem, const struct stat& estado, const FicheiroDados& ficheiro) {
    char copia[CAPACIDADE_CAMINHO_COPIA];
    bool feita = escolher_copia(ficheiro.caminho, copia);
    Substituicao substituicao{};
    Identidade identidade{};
    feita = feita && iniciar_substituicao(&substituicao, copia, &estado) != 0;
    if (feita) {
        feita = copiar_bytes(origem, &substituicao, ficheiro.bytes, ficheiro.capacidade) &&
                fechar_substituicao(&substituicao, &identidade) != 0 &&
                concluir_substituicao(&substituicao) != 0;
        abandonar_substituicao(&substituicao);
        feita = feita && sincronizar_pasta(PASTA_DADOS) != 0;
    }
    if (!feita) {
        printf("Erro ao criar a cópia %s\n", copia);
        printf("Erro: não há cópia de %s; o programa termina sem o substituir.\n",
               ficheiro.caminho);
        return false;
    }
    printf("Aviso: cópia do ficheiro original guardada em %s\n", copia);
    return true;
}

// "%s carregadas: %d\n", built by hand like the listings: a session that prints nothing through
// printf never brings its code into memory.
void escrever_contagem(const FicheiroDados& ficheiro) {
    char linha[CAPACIDADE_CONTAGEM];
    char* fim = juntar_texto(linha, ficheiro.registos);
    fim = juntar_texto(fim, " carregadas: ");
    fim = juntar_inteiro(fim, ficheiro.contar());
    *fim++ = '\n';
    escrever_saida(linha, fim);
}

bool recusar_ilegivel(const FicheiroDados& ficheiro, int descritor) {
    if (descritor >= 0) {
        close(descritor);
    }
    printf("Erro: não foi possível ler %s\n", ficheiro.caminho);
    return false;
}

// Reads the records until one cannot be read in full; then warns about what was left unread and
// keeps a copy of a file that was not taken whole. False, with a message, when the program must
// not go on: the file exists but cannot be read, or its copy could not be made.
bool carregar_ficheiro(int indice) {
    const FicheiroDados& ficheiro = FICHEIROS[indice];
    conhecidos[indice].tamanho = -1;
    // Non-blocking, so that a FIFO in the file's place is refused rather than waited on.
    const int descritor = open(ficheiro.caminho, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descritor < 0) {
        if (errno != ENOENT) {
            return recusar_ilegivel(ficheiro, -1);
        }
        printf("Ficheiro %s não encontrado. A criar novo...\n", ficheiro.caminho);
        return true;
    }
    struct stat estado {};
    if (fstat(descritor, &estado) != 0 || !S_ISREG(estado.st_mode)) {
        return recusar_ilegivel(ficheiro, descritor);
    }
    ficheiro.esvaziar();
    Leitor leitor{abrir_leitor(descritor, ficheiro.bytes, ficheiro.capacidade), 0, false};
    bool interrompido = false;
    while (!interrompido && ha_registo(&leitor)) {
        interrompido = !ficheiro.carregar_registo(&leitor);
    }
    if (leitor.blocos.erro) {
        return recusar_ilegivel(ficheiro, descritor);
    }
    if (interrompido) {
        printf("Aviso: %s: a linha %d não pôde ser lida; o resto do ficheiro não foi carregado.\n",
               ficheiro.caminho, contar_linha(descritor, leitor.inicio_registo));
    }
    if (interrompido || leitor.recusado) {
        if (!guardar_copia(descritor, estado, ficheiro)) {
            close(descritor);
            return false;
        }
    } else if (leitor.blocos.inicio == 0) {
        conhecidos[indice] = Conhecido{leitor.blocos.fim, identidade_de(estado)};
    }
    close(descritor);
    escrever_contagem(ficheiro);
    return true;
}

// One data file in one save.
struct Gravacao {
    Substituicao substituicao;
    Identidade identidade; // of the new file, once on the disk
    int tamanho;           // of the new bytes
    bool escrever;         // its bytes change, or its path no longer names the file last seen
};

// Formats the table and, when its file must be written, writes the new bytes to a temporary file.
// False, with the message naming the file, when that failed.
bool preparar_gravacao(int indice, Gravacao* gravacao) {
    const FicheiroDados& ficheiro = FICHEIROS[indice];
    Escrita escrita{ficheiro.bytes, 0, conhecidos[indice].tamanho, false};
    ficheiro.formatar(&escrita);
    struct stat estado {};
    Identidade atual{};
    const bool existe = obter_identidade(ficheiro.caminho, &estado, &atual) != 0;
    gravacao->tamanho = escrita.tamanho;
    gravacao->escrever = escrita.alterada || escrita.tamanho != escrita.conhecidos || !existe ||
                         identidades_iguais(atual, conhecidos[indice].identidade) == 0;
    if (!gravacao->escrever) {
        return true;
    }
    // The buffer may now hold the new bytes: until they are in place, nothing is known.
    conhecidos[indice].tamanho = -1;
    if (iniciar_substituicao(&gravacao->substituicao, ficheiro.caminho,
                             existe ? &estado : nullptr) == 0) {
        printf("Erro ao abrir %s para escrita\n", ficheiro.caminho);
        return false;
    }
    if (escrever_substituicao(&gravacao->substituicao, ficheiro.bytes,
                              static_cast<size_t>(escrita.tamanho)) == 0) {
        printf("Erro ao escrever %s\n", ficheiro.caminho);
        return false;
    }
    return true;
}

bool por_no_disco(int indice, Gravacao* gravacao) {
    if (fechar_substituicao(&gravacao->substituicao, &gravacao->identidade) == 0) {
        printf("Erro ao escrever %s\n", FICHEIROS[indice].caminho);
        return false;
    }
    return true;
}

// The renames made since the last folder sync: until their folder is synced, a power loss may
// still undo them.
struct Pendentes {
    int indices[TOTAL_FICHEIROS];
    int total;
};

// Syncs the folder of the pending renames, and only then counts their files as known: a file
// whose rename may still be lost must be written again by the next save, which syncs anew.
bool sincronizar_renomeacoes(const Gravacao* gravacoes, const char* pasta, Pendentes* pendentes) {
    if (sincronizar_pasta(pasta) == 0) {
        printf("Erro ao escrever %s\n", pasta);
        return false;
    }
    for (int k = 0; k < pendentes->total; ++k) {
        const int indice = pendentes->indices[k];
        conhecidos[indice] = Conhecido{gravacoes[indice].tamanho, gravacoes[indice].identidade};
    }
    pendentes->total = 0;
    return true;
}

// Renames the written files into place in their order. A folder is synced before a rename into
// another one, so that no rename becomes durable before an earlier one.
bool renomear_gravacoes(Gravacao* gravacoes) {
    char pasta_pendente[CAPACIDADE_CAMINHO] = "";
    Pendentes pendentes{{}, 0};
    for (const int indice : ORDEM_DAS_RENOMEACOES) {
        if (!gravacoes[indice].escrever) {
            continue;
        }
        char pasta[CAPACIDADE_CAMINHO];
        obter_pasta(gravacoes[indice].substituicao.destino, pasta);
        if (pasta_pendente[0] != '\0' && strcmp(pasta, pasta_pendente) != 0 &&
            !sincronizar_renomeacoes(gravacoes, pasta_pendente, &pendentes)) {
            return false;
        }
        if (concluir_substituicao(&gravacoes[indice].substituicao) == 0) {
            printf("Erro ao escrever %s\n", FICHEIROS[indice].caminho);
            return false;
        }
        pendentes.indices[pendentes.total++] = indice;
        memcpy(pasta_pendente, pasta, strlen(pasta) + 1);
    }
    return pasta_pendente[0] == '\0' ||
           sincronizar_renomeacoes(gravacoes, pasta_pendente, &pendentes);
}

bool gravar(Gravacao* gravacoes) {
    int a_escrever = 0;
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (!preparar_gravacao(i, &gravacoes[i])) {
            return false;
        }
        a_escrever += gravacoes[i].escrever ? 1 : 0;
    }
    for (int i = 0; i < TOTAL_FICHEIROS && a_escrever > 1; ++i) {
        if (gravacoes[i].escrever) {
            adiantar_escrita(&gravacoes[i].substituicao);
        }
    }
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (gravacoes[i].escrever && !por_no_disco(i, &gravacoes[i])) {
            return false;
        }
    }
    return renomear_gravacoes(gravacoes);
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
    // The first file that stops the load leaves the files after it unread.
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (!carregar_ficheiro(i)) {
            return 0;
        }
    }
    return 1;
}

int guardar_dados() {
    Gravacao gravacoes[TOTAL_FICHEIROS];
    for (Gravacao& gravacao : gravacoes) {
        gravacao.substituicao.temporario[0] = '\0';
        gravacao.substituicao.descritor = -1;
        gravacao.escrever = false;
    }
    const bool gravado = gravar(gravacoes);
    for (Gravacao& gravacao : gravacoes) {
        abandonar_substituicao(&gravacao.substituicao);
    }
    if (!gravado) {
        return 0;
    }
    puts("Dados guardados com sucesso!");
    return 1;
}
