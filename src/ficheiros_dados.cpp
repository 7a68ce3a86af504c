// ficheiros_dados: the three tables kept on disk as comma-separated files under data/.
//
// This module holds what the files are: which, in what order, their records both ways, when a
// copy must keep what a file held, and whether a file is still the one this run last saw. How
// files are replaced, copied, locked and looked at lies beneath it.
//
// Loading replays every record through its registry, so that a stored record passes the same
// checks as one typed at the menu. Saving formats each table over the bytes this run last read or
// wrote of its file, and replaces only the files whose bytes change or that are no longer the
// file last seen. The waterings are renamed into place first and the plants last: loading
// recomputes a plant's last-watering day from its waterings, so a save cut short between its
// renames still reloads as the result of one whole command.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros_dados.hpp"

#include "bloqueio_pastas.hpp"
#include "caminhos.hpp"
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
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* PASTA_DADOS = "data";
// The folder that holds data, where the program runs.
constexpr const char* PASTA_ATUAL = ".";
constexpr char SUFIXO_COPIA[] = ".bak";
constexpr int BLOCO_LINHAS = 4096;
constexpr int CAPACIDADE_CONTAGEM = 64;

// The longest line of each file: every field at its widest, the commas and the line feed.
constexpr int LINHA_PLANTA = 3 * LARGURA_INTEIRO + static_cast<int>(sizeof(Planta::nome)) - 1 +
                             static_cast<int>(sizeof(Planta::especie)) - 1 +
                             static_cast<int>(sizeof(Planta::data_plantio)) - 1 + 6;
constexpr int LINHA_REGA = 4 * LARGURA_INTEIRO + 4;
constexpr int LINHA_TAREFA =
    3 * LARGURA_INTEIRO + static_cast<int>(sizeof(Tarefa::descricao)) - 1 + 4;

// Each file's bytes as this run last read or wrote them. A full table fits, so these buffers also
// serve as the blocks in which a larger, hand-edited file is read, and as the buffers of copies.
char bytes_plantas[MAX_PLANTAS * LINHA_PLANTA];
char bytes_regas[MAX_REGAS * LINHA_REGA];
char bytes_tarefas[MAX_TAREFAS * LINHA_TAREFA];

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
    char linha[LINHA_PLANTA + ESPACO_JUNTAR_INTEIRO];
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
    char linha[LINHA_REGA + ESPACO_JUNTAR_INTEIRO];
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
    char linha[LINHA_TAREFA + ESPACO_JUNTAR_INTEIRO];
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
bool ler_campo_texto(Leitor* leitor, char* destino, int largura) {
    return ler_texto(&leitor->blocos, ',', destino, largura);
}

// Passes over the white space that ends the previous record. False at the end of the file.
bool ha_registo(Leitor* leitor) {
    if (!saltar_espacos(&leitor->blocos)) {
        return false;
    }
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

enum IndiceFicheiro { FICHEIRO_PLANTAS, FICHEIRO_REGAS, FICHEIRO_TAREFAS, TOTAL_FICHEIROS };

// In this order: waterings are replayed after the plants they name.
const FicheiroDados FICHEIROS[TOTAL_FICHEIROS] = {
    {"data/plantas.csv", "Plantas", bytes_plantas, sizeof bytes_plantas, inicializar_plantas,
     carregar_planta, get_total_plantas, formatar_plantas},
    {"data/regas.csv", "Regas", bytes_regas, sizeof bytes_regas, inicializar_regas, carregar_rega,
     get_total_regas, formatar_regas},
    {"data/tarefas.csv", "Tarefas", bytes_tarefas, sizeof bytes_tarefas, inicializar_tarefas,
     carregar_tarefa, get_total_tarefas, formatar_tarefas},
};

// See the top of this file.
constexpr IndiceFicheiro ORDEM_DAS_RENOMEACOES[TOTAL_FICHEIROS] = {FICHEIRO_REGAS, FICHEIRO_TAREFAS,
                                                                   FICHEIRO_PLANTAS};

// What this run knows of each data file.
struct Conhecido {
    int tamanho; // its bytes lie in its buffer while this is not -1, for as long as
                 // its path names the file of that identity
    bool visto;  // identidade is that of the file this run last read or wrote
    Identidade identidade;
    bool duradouro; // this run made it durable: wrote it and synced its folder, or
                    // synced it as it was
};

Conhecido conhecidos[TOTAL_FICHEIROS];

// Whether this run has synced the data folder and the folder that holds it.
bool pastas_duradouras = false;

// The 1-based line on which the byte at this offset stands.
int contar_linha(int descritor, long long deslocamento) {
    int linha = 1;
    char bloco[BLOCO_LINHAS];
    off_t lido = 0;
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

// Copies the open data file, whole, to the first free name of file.bak, file.bak.1, ..., with
// the file's attributes; the file's buffer serves as the copy's. False when no copy was made:
// copia then names the copy that could not be written.
bool fazer_copia(int origem, const struct stat& estado, const FicheiroDados& ficheiro,
                 char* copia) {
    return escolher_nome_livre(ficheiro.caminho, SUFIXO_COPIA, copia) != 0 &&
           copiar_ficheiro(origem, ficheiro.caminho, estado, copia, ficheiro.bytes,
                           ficheiro.capacidade) != 0;
}

// The copy of a file that loading did not take whole. False, with the messages, when no copy was
// made: the caller must then not go on.
bool guardar_copia(int origem, const struct stat& estado, const FicheiroDados& ficheiro) {
    char copia[CAPACIDADE_CAMINHO];
    if (!fazer_copia(origem, estado, ficheiro, copia)) {
        printf("Erro ao criar a cópia %s\n", copia);
        printf("Erro: não há cópia de %s; o programa termina sem o substituir.\n",
               ficheiro.caminho);
        return false;
    }
    printf("Aviso: cópia do ficheiro original guardada em %s\n", copia);
    return true;
}

// The file at a data path is not the one this run last read or wrote: another program put it
// there, and what it holds may exist nowhere else. Its copy is made before the save replaces it,
// and the file counts as seen. False, with the message, when no copy was made.
bool copiar_alterado(int indice) {
    const FicheiroDados& ficheiro = FICHEIROS[indice];
    const int origem = open(ficheiro.caminho, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat estado {};
    char copia[CAPACIDADE_CAMINHO];
    const bool legivel = origem >= 0 && fstat(origem, &estado) == 0 && S_ISREG(estado.st_mode);
    if (!legivel) {
        // Nothing to copy from: the message names the copy that would have been made.
        escolher_nome_livre(ficheiro.caminho, SUFIXO_COPIA, copia);
    }
    const bool feita = legivel && fazer_copia(origem, estado, ficheiro, copia);
    if (origem >= 0) {
        close(origem);
    }
    if (!feita) {
        printf("Erro ao criar a cópia %s\n", copia);
        return false;
    }
    conhecidos[indice].visto = true;
    conhecidos[indice].identidade = identidade_de(estado);
    printf("Aviso: %s foi alterado por outro programa; cópia guardada em %s\n", ficheiro.caminho,
           copia);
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
    Conhecido& conhecido = conhecidos[indice];
    conhecido = Conhecido{-1, false, {}, false};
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
    conhecido.visto = true;
    conhecido.identidade = identidade_de(estado);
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
    } else {
        conhecido.tamanho = tamanho_inteiro_no_bloco(&leitor.blocos);
    }
    close(descritor);
    escrever_contagem(ficheiro);
    return true;
}

// One data file in one save.
struct Gravacao {
    Substituicao substituicao;
    int tamanho;   // of the new bytes
    bool escrever; // its bytes change, or its path no longer names the file last seen
};

// Formats the table and, when its file must be written, writes the new bytes to a temporary file;
// a file that another program changed is copied first. False, with the message naming the file,
// when that failed.
bool preparar_gravacao(int indice, Gravacao* gravacao) {
    const FicheiroDados& ficheiro = FICHEIROS[indice];
    Conhecido& conhecido = conhecidos[indice];
    struct stat estado {};
    Identidade atual{};
    const bool existe = obter_identidade(ficheiro.caminho, &estado, &atual) != 0;
    const bool o_mesmo =
        existe && conhecido.visto && identidades_iguais(atual, conhecido.identidade) != 0;
    // Only a regular file holds records to keep; anything else is met by the rename.
    if (existe && !o_mesmo && S_ISREG(estado.st_mode)) {
        // The copy borrows the buffer, and the file is not the one whose bytes it held.
        conhecido.tamanho = -1;
        if (!copiar_alterado(indice)) {
            return false;
        }
    }
    Escrita escrita{ficheiro.bytes, 0, o_mesmo ? conhecido.tamanho : -1, false};
    ficheiro.formatar(&escrita);
    gravacao->tamanho = escrita.tamanho;
    gravacao->escrever = escrita.alterada || escrita.tamanho != escrita.conhecidos || !o_mesmo;
    if (!gravacao->escrever) {
        return true;
    }
    // The buffer may now hold the new bytes: until they are in place, nothing is known.
    conhecido.tamanho = -1;
    if (iniciar_substituicao(&gravacao->substituicao, ficheiro.caminho,
                             existe ? ficheiro.caminho : nullptr, &estado) == 0) {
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
    if (fechar_substituicao(&gravacao->substituicao) == 0) {
        printf("Erro ao escrever %s\n", FICHEIROS[indice].caminho);
        return false;
    }
    return true;
}

// What a confirmation will cover though this save does not write it: the data files left as they
// are, unless this run made them durable already, and, once a run, the data folder and the folder
// that holds it. A run cut short may have left a rename that was never synced.
bool tornar_duradouro_o_resto(const Gravacao* gravacoes) {
    const char* caminhos[TOTAL_FICHEIROS];
    int indices[TOTAL_FICHEIROS];
    int total = 0;
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (!gravacoes[i].escrever && !conhecidos[i].duradouro) {
            caminhos[total] = FICHEIROS[i].caminho;
            indices[total++] = i;
        }
    }
    const char* const pastas[] = {PASTA_DADOS, PASTA_ATUAL};
    const int total_pastas = pastas_duradouras ? 0 : 2;
    if (total == 0 && total_pastas == 0) {
        return true;
    }
    char falha[CAPACIDADE_CAMINHO];
    if (sincronizar_existentes(caminhos, total, pastas, total_pastas, falha) == 0) {
        printf("Erro ao escrever %s\n", falha);
        return false;
    }
    for (int k = 0; k < total; ++k) {
        conhecidos[indices[k]].duradouro = true;
    }
    pastas_duradouras = true;
    return true;
}

// Renames the written files into place in their order. A file counts as seen once renamed, and
// its bytes as known once its folder is synced: a file whose rename may still be lost must be
// written again by the next save, which syncs anew.
bool renomear_gravacoes(Gravacao* gravacoes) {
    Substituicao* ordem[TOTAL_FICHEIROS];
    int indices[TOTAL_FICHEIROS];
    int total = 0;
    for (const IndiceFicheiro indice : ORDEM_DAS_RENOMEACOES) {
        if (gravacoes[indice].escrever) {
            ordem[total] = &gravacoes[indice].substituicao;
            indices[total++] = indice;
        }
    }
    FalhaGrupo falha{};
    const bool concluido = concluir_grupo(ordem, total, &falha) != 0;
    for (int k = 0; k < total; ++k) {
        Conhecido& conhecido = conhecidos[indices[k]];
        if (ordem[k]->renomeada) {
            conhecido.visto = true;
            conhecido.identidade = ordem[k]->identidade;
        }
        if (ordem[k]->duradoura) {
            conhecido.tamanho = gravacoes[indices[k]].tamanho;
            conhecido.duradouro = true;
        }
    }
    if (!concluido) {
        printf("Erro ao escrever %s\n",
               falha.posicao >= 0 ? FICHEIROS[indices[falha.posicao]].caminho : falha.pasta);
    }
    return concluido;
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
    return tornar_duradouro_o_resto(gravacoes) && renomear_gravacoes(gravacoes);
}

// Nothing of another user's is used, lest a link of theirs lead the program to a file they
// may not read, or their folder let them swap a file under it.
bool recusar_alheios() {
    char alheio[CAPACIDADE_CAMINHO];
    bool encontrado = procurar_alheio(PASTA_DADOS, false, alheio) != 0;
    for (int i = 0; !encontrado && i < TOTAL_FICHEIROS; ++i) {
        encontrado = procurar_alheio(FICHEIROS[i].caminho, true, alheio) != 0;
    }
    if (encontrado) {
        printf("Erro: %s pertence a outro utilizador; o programa não o usa.\n", alheio);
    }
    return !encontrado;
}

bool bloquear(const char* pasta) {
    switch (bloquear_pasta(pasta)) {
    case Bloqueio::tomado:
    case Bloqueio::sem_pasta:
        return true;
    case Bloqueio::ocupado:
        puts("Erro: a pasta data já está a ser usada por outra execução do programa.");
        return false;
    case Bloqueio::impossivel:
        break;
    }
    printf("Erro: não foi possível bloquear a pasta %s.\n", pasta);
    return false;
}

// The data folder, and the folder of each data file at the end of its links (finais, the data
// paths with their links followed; "" for one that cannot be followed): two programs whose data
// folders link into one shared folder must not both write there.
bool bloquear_pastas_dos_dados(const char (*finais)[CAPACIDADE_CAMINHO]) {
    if (!bloquear(PASTA_DADOS)) {
        return false;
    }
    // The folders named so far, so that the usual case, every file in data, opens nothing more.
    char pastas[TOTAL_FICHEIROS][CAPACIDADE_CAMINHO];
    int total = 0;
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        char* const pasta = pastas[total];
        if (finais[i][0] == '\0') {
            continue;
        }
        obter_pasta(finais[i], pasta);
        bool nova = strcmp(pasta, PASTA_DADOS) != 0;
        for (int j = 0; nova && j < total; ++j) {
            nova = strcmp(pastas[j], pasta) != 0;
        }
        if (nova && !bloquear(pasta)) {
            return false;
        }
        total += nova ? 1 : 0;
    }
    return true;
}

// Two data paths that are one file would have each save of one table replace the other's,
// also when that file is yet to be created.
bool recusar_o_mesmo_ficheiro(const char (*finais)[CAPACIDADE_CAMINHO]) {
    Destino destinos[TOTAL_FICHEIROS];
    bool conhecido[TOTAL_FICHEIROS];
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        conhecido[i] = finais[i][0] != '\0' && obter_destino(finais[i], &destinos[i]) != 0;
    }
    for (int a = 0; a < TOTAL_FICHEIROS; ++a) {
        for (int b = a + 1; b < TOTAL_FICHEIROS; ++b) {
            if (conhecido[a] && conhecido[b] && mesmo_destino(destinos[a], destinos[b]) != 0) {
                printf("Erro: %s e %s são o mesmo ficheiro.\n", FICHEIROS[a].caminho,
                       FICHEIROS[b].caminho);
                return false;
            }
        }
    }
    return true;
}

} // namespace

int abrir_pasta_dados() {
    if (!recusar_alheios()) {
        return 0;
    }
    char finais[TOTAL_FICHEIROS][CAPACIDADE_CAMINHO];
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        if (resolver_ligacoes(FICHEIROS[i].caminho, finais[i]) == 0) {
            finais[i][0] = '\0';
        }
    }
    if (!bloquear_pastas_dos_dados(finais) || !recusar_o_mesmo_ficheiro(finais)) {
        libertar_pastas();
        return 0;
    }
    return 1;
}

void fechar_pasta_dados() {
    libertar_pastas();
}

int carregar_dados() {
    pastas_duradouras = false;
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
        preparar_substituicao(&gravacao.substituicao);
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
