// ficheiros_dados: the three tables kept on disk: each data file loaded by replaying its records,
// copied before what it held could be lost, and all three saved as one step that replaces only
// the files whose bytes change.
//
// This module holds what the run knows of each data file and what it does with it: which table
// it holds, its bytes as last read or written, whether the path still names the file last seen,
// when a copy must keep what a file held, and the save that replaces the files as one step.
// The formats lie in registos_csv, the paths and the start-up guard in pasta_dados, and how files
// are read, replaced and copied beneath them.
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

#include "leitura_ficheiros.hpp"
#include "pasta_dados.hpp"
#include "registos_csv.hpp"
#include "regras_texto.hpp"
#include "substituicao_ficheiros.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr char SUFIXO_COPIA[] = ".bak";
constexpr char TEXTO_CONTAGEM[] = " carregadas: ";
// What the count line of each file calls its records.
constexpr const char* REGISTOS[TOTAL_FICHEIROS] = {"Plantas", "Regas", "Tarefas"};

// The room for the longest count line, juntar_inteiro's room included.
constexpr int CAPACIDADE_CONTAGEM = 64;
static_assert(std::all_of(std::begin(REGISTOS), std::end(REGISTOS), [](const char* registos) {
    return std::char_traits<char>::length(registos) + sizeof TEXTO_CONTAGEM - 1 +
               ESPACO_JUNTAR_INTEIRO + 1 <=
           CAPACIDADE_CONTAGEM;
}));

// Each file's bytes as this run last read (after any byte-order mark) or wrote them. A full table
// fits, so these buffers also serve as the blocks in which a larger, hand-edited file is read.
char bytes_plantas[BYTES_PLANTAS];
char bytes_regas[BYTES_REGAS];
char bytes_tarefas[BYTES_TAREFAS];
static_assert(sizeof bytes_plantas == static_cast<size_t>(MAX_PLANTAS) * LINHA_PLANTA);
static_assert(sizeof bytes_regas == static_cast<size_t>(MAX_REGAS) * LINHA_REGA);
static_assert(sizeof bytes_tarefas == static_cast<size_t>(MAX_TAREFAS) * LINHA_TAREFA);

// What this run knows of a data file.
struct Conhecido {
    int tamanho; // its bytes lie in its buffer while this is not -1, for as long as
                 // its path names the file of that identity
    bool visto;  // identidade is that of the file this run last read or wrote
    Identidade identidade;
    bool duradouro; // this run made it durable: wrote it and synced its folder, or
                    // synced it as it was
};

// The replacements of the data files: apart from the rest, as each is large and only a save that
// writes its file touches it.
Substituicao substituicoes[TOTAL_FICHEIROS];

// A data file in the save under way.
struct Gravacao {
    Substituicao& substituicao;
    int tamanho;   // of the new bytes
    bool escrever; // its bytes change, or its path no longer names the file last seen
};

// One data file: what it holds, what the run knows of it, and its part of a save.
struct Ficheiro {
    FicheiroDados dados;
    Tabela tabela;
    char* bytes;
    int capacidade;
    Conhecido conhecido;
    Gravacao gravacao;
};

template <size_t N>
constexpr Ficheiro descrever(FicheiroDados dados, Tabela tabela, char (&bytes)[N]) {
    return Ficheiro{
        dados, tabela, bytes, static_cast<int>(N), {}, {substituicoes[dados], 0, false}};
}

Ficheiro ficheiros[TOTAL_FICHEIROS] = {
    descrever(FICHEIRO_PLANTAS, Tabela::plantas, bytes_plantas),
    descrever(FICHEIRO_REGAS, Tabela::regas, bytes_regas),
    descrever(FICHEIRO_TAREFAS, Tabela::tarefas, bytes_tarefas),
};

const char* caminho_de(const Ficheiro& ficheiro) {
    return caminho_dados(ficheiro.dados);
}

// See the top of this file.
constexpr FicheiroDados ORDEM_DAS_RENOMEACOES[TOTAL_FICHEIROS] = {FICHEIRO_REGAS, FICHEIRO_TAREFAS,
                                                                  FICHEIRO_PLANTAS};

// A save's renames and its syncs of what it leaves meet at most the data folder, the folder that
// holds it and the folder of each data file.
static_assert(TOTAL_FICHEIROS + 2 <= MAX_PASTAS_SINCRONIZADAS);

// Whether this run has synced the data folder and the folder that holds it.
bool pastas_duradouras = false;

// The messages of this module, each printed here alone.

void avisar_falha_de_abertura(const char* caminho) {
    printf("Erro ao abrir %s para escrita\n", caminho);
}

void avisar_falha_de_escrita(const char* caminho) {
    printf("Erro ao escrever %s\n", caminho);
}

void avisar_falha_de_copia(const char* copia) {
    printf("Erro ao criar a cópia %s\n", copia);
}

bool recusar_ilegivel(const Ficheiro& ficheiro) {
    printf("Erro: não foi possível ler %s\n", caminho_de(ficheiro));
    return false;
}

// "%s carregadas: %d\n", built by hand like the listings: a session that prints nothing through
// printf never brings its code into memory.
void escrever_contagem(const Ficheiro& ficheiro) {
    char linha[CAPACIDADE_CONTAGEM];
    char* fim = juntar_texto(linha, REGISTOS[ficheiro.dados]);
    fim = juntar_texto(fim, TEXTO_CONTAGEM);
    fim = juntar_inteiro(fim, contar_registos(ficheiro.tabela));
    *fim++ = '\n';
    escrever_saida(linha, fim);
}

// Copies the open data file, whole, to the first free name of file.bak, file.bak.1, ..., with
// the file's attributes. False when no copy was made: copia then names the copy that could not
// be written.
bool fazer_copia(const FicheiroAberto& origem, const Ficheiro& ficheiro, char* copia) {
    const Modelo modelo{caminho_de(ficheiro), origem.estado};
    return escolher_nome_livre(caminho_de(ficheiro), SUFIXO_COPIA, copia) != 0 &&
           copiar_ficheiro(origem.descritor, &modelo, copia) != 0;
}

// The copy of a file that loading did not take whole. False, with the messages, when no copy was
// made: the caller must then not go on.
bool guardar_copia(const FicheiroAberto& origem, const Ficheiro& ficheiro) {
    static char copia[CAPACIDADE_CAMINHO];
    if (!fazer_copia(origem, ficheiro, copia)) {
        avisar_falha_de_copia(copia);
        printf("Erro: não há cópia de %s; o programa termina sem o substituir.\n",
               caminho_de(ficheiro));
        return false;
    }
    printf("Aviso: cópia do ficheiro original guardada em %s\n", copia);
    return true;
}

// The file at a data path is not the one this run last read or wrote: another program put it
// there, and what it holds may exist nowhere else. Its copy is made before the save replaces it,
// and the file counts as seen. False, with the message, when no copy was made.
bool copiar_alterado(Ficheiro* ficheiro) {
    static char copia[CAPACIDADE_CAMINHO];
    FicheiroAberto origem{};
    const bool legivel = abrir_para_ler(caminho_de(*ficheiro), &origem) == Abertura::aberto;
    if (!legivel) {
        // Nothing to copy from: the message names the copy that would have been made.
        escolher_nome_livre(caminho_de(*ficheiro), SUFIXO_COPIA, copia);
    }
    const bool feita = legivel && fazer_copia(origem, *ficheiro, copia);
    if (legivel) {
        fechar_aberto(&origem);
    }
    if (!feita) {
        avisar_falha_de_copia(copia);
        return false;
    }
    ficheiro->conhecido.visto = true;
    ficheiro->conhecido.identidade = origem.identidade;
    printf("Aviso: %s foi alterado por outro programa; cópia guardada em %s\n",
           caminho_de(*ficheiro), copia);
    return true;
}

// Replays the records until one cannot be read in full. True when the file was read to its end;
// *interrompido tells whether it stopped at a record, *recusado whether a registry refused one,
// *inicio where the last record read began.
bool ler_registos(Ficheiro* ficheiro, LeitorBlocos* leitor, bool* interrompido, bool* recusado,
                  long long* inicio) {
    *interrompido = false;
    *recusado = false;
    while (ha_registo(leitor)) {
        *inicio = posicao_no_ficheiro(leitor);
        const Reposicao reposicao = repor_registo(ficheiro->tabela, leitor);
        if (reposicao == Reposicao::ilegivel) {
            *interrompido = true;
            break;
        }
        *recusado = *recusado || reposicao == Reposicao::recusado;
    }
    return !leitura_falhou(leitor);
}

// Reads the records of an open file; then warns about what was left unread and keeps a copy of a
// file that was not taken whole. False, with a message, when the program must not go on.
bool carregar_aberto(Ficheiro* ficheiro, const FicheiroAberto& aberto) {
    Conhecido& conhecido = ficheiro->conhecido;
    conhecido.visto = true;
    conhecido.identidade = aberto.identidade;
    esvaziar_tabela(ficheiro->tabela);
    LeitorBlocos leitor = abrir_leitor(aberto.descritor, ficheiro->bytes, ficheiro->capacidade);
    bool interrompido = false;
    bool recusado = false;
    long long inicio = 0;
    if (!ler_registos(ficheiro, &leitor, &interrompido, &recusado, &inicio)) {
        return recusar_ilegivel(*ficheiro);
    }
    if (interrompido) {
        printf("Aviso: %s: a linha %d não pôde ser lida; o resto do ficheiro não foi carregado.\n",
               caminho_de(*ficheiro), contar_linha(aberto.descritor, inicio));
    }
    if (interrompido || recusado) {
        return guardar_copia(aberto, *ficheiro);
    }
    conhecido.tamanho = tamanho_inteiro_no_bloco(&leitor);
    return true;
}

// Loads one data file. False, with a message, when the program must not go on: the file exists
// but cannot be read, or its copy could not be made.
bool carregar_ficheiro(Ficheiro* ficheiro) {
    ficheiro->conhecido = Conhecido{-1, false, {}, false};
    if (caminho_verificado(ficheiro->dados) == 0) {
        return recusar_ilegivel(*ficheiro);
    }
    FicheiroAberto aberto{};
    switch (abrir_para_ler(caminho_de(*ficheiro), &aberto)) {
    case Abertura::ausente:
        printf("Ficheiro %s não encontrado. A criar novo...\n", caminho_de(*ficheiro));
        return true;
    case Abertura::ilegivel:
        return recusar_ilegivel(*ficheiro);
    case Abertura::aberto:
        break;
    }
    const bool carregado = carregar_aberto(ficheiro, aberto);
    fechar_aberto(&aberto);
    if (carregado) {
        escrever_contagem(*ficheiro);
    }
    return carregado;
}

// Writes the new bytes to a temporary file. False, with the message naming the file, when that
// failed.
bool escrever_temporario(Ficheiro* ficheiro, bool existe, const struct stat& estado) {
    Gravacao& gravacao = ficheiro->gravacao;
    // The file there is the new one's model, its owner, bits and attributes kept.
    const Modelo modelo{caminho_de(*ficheiro), estado};
    if (iniciar_substituicao(&gravacao.substituicao, caminho_de(*ficheiro),
                             existe ? &modelo : nullptr) == 0) {
        avisar_falha_de_abertura(caminho_de(*ficheiro));
        return false;
    }
    if (escrever_substituicao(&gravacao.substituicao, ficheiro->bytes,
                              static_cast<size_t>(gravacao.tamanho)) == 0) {
        avisar_falha_de_escrita(caminho_de(*ficheiro));
        return false;
    }
    return true;
}

// Formats the table and, when its file must be written, judges the way to it (nothing of it is
// read, copied or written before), copies a file that another program changed, and writes the
// new bytes to a temporary file. False, with the message naming the file, when that failed.
bool preparar_gravacao(Ficheiro* ficheiro) {
    Conhecido& conhecido = ficheiro->conhecido;
    Gravacao& gravacao = ficheiro->gravacao;
    struct stat estado {};
    const Presenca presenca = olhar_caminho(
        caminho_de(*ficheiro), conhecido.visto ? &conhecido.identidade : nullptr, &estado);
    const bool existe = presenca != Presenca::ausente;
    const bool o_mesmo = presenca == Presenca::o_mesmo;
    Escrita escrita =
        abrir_escrita(ficheiro->bytes, ficheiro->capacidade, o_mesmo ? conhecido.tamanho : -1);
    const bool formatada = formatar_tabela(ficheiro->tabela, &escrita);
    gravacao.tamanho = escrita.tamanho;
    gravacao.escrever = escrita.alterada || escrita.tamanho != escrita.conhecidos || !o_mesmo;
    if (!gravacao.escrever) {
        return true;
    }
    preparar_substituicao(&gravacao.substituicao);
    // The buffer may now hold the new bytes: until they are in place, nothing is known.
    conhecido.tamanho = -1;
    // A look that failed leaves unknown whether a file lies there: written as new, it would lose
    // its bits and attributes, and what another program put there would go uncopied.
    if (presenca == Presenca::ilegivel || verificar_caminho(ficheiro->dados) == 0) {
        avisar_falha_de_abertura(caminho_de(*ficheiro));
        return false;
    }
    // Only a regular file holds records to keep.
    if (presenca == Presenca::outro && S_ISREG(estado.st_mode) && !copiar_alterado(ficheiro)) {
        return false;
    }
    if (!formatada) {
        avisar_falha_de_escrita(caminho_de(*ficheiro));
        return false;
    }
    return escrever_temporario(ficheiro, existe, estado);
}

bool por_no_disco(Ficheiro* ficheiro) {
    if (fechar_substituicao(&ficheiro->gravacao.substituicao) == 0) {
        avisar_falha_de_escrita(caminho_de(*ficheiro));
        return false;
    }
    return true;
}

// What a confirmation will cover though this save does not write it: the data files left as they
// are, unless this run made them durable already, and, once a run, the data folder and the folder
// that holds it. A run cut short may have left a rename that was never synced.
bool tornar_duradouro_o_resto() {
    const char* caminhos[TOTAL_FICHEIROS];
    Ficheiro* deixados[TOTAL_FICHEIROS];
    int total = 0;
    for (Ficheiro& ficheiro : ficheiros) {
        if (!ficheiro.gravacao.escrever && !ficheiro.conhecido.duradouro) {
            caminhos[total] = caminho_de(ficheiro);
            deixados[total++] = &ficheiro;
        }
    }
    const char* const pastas[] = {PASTA_DADOS, PASTA_ATUAL};
    const int total_pastas = pastas_duradouras ? 0 : 2;
    if (total == 0 && total_pastas == 0) {
        return true;
    }
    static char falha[CAPACIDADE_CAMINHO];
    if (sincronizar_existentes(caminhos, total, pastas, total_pastas, falha) == 0) {
        avisar_falha_de_escrita(falha);
        return false;
    }
    for (int k = 0; k < total; ++k) {
        deixados[k]->conhecido.duradouro = true;
    }
    pastas_duradouras = true;
    return true;
}

// Renames the written files into place in their order. A file counts as seen once renamed, and
// its bytes as known once its folder is synced: a file whose rename may still be lost must be
// written again by the next save, which syncs anew.
bool renomear_gravacoes() {
    Substituicao* ordem[TOTAL_FICHEIROS];
    Ficheiro* renomeados[TOTAL_FICHEIROS];
    int total = 0;
    for (const FicheiroDados indice : ORDEM_DAS_RENOMEACOES) {
        Ficheiro& ficheiro = ficheiros[indice];
        if (ficheiro.gravacao.escrever) {
            ordem[total] = &ficheiro.gravacao.substituicao;
            renomeados[total++] = &ficheiro;
        }
    }
    if (total == 0) {
        return true;
    }
    static FalhaGrupo falha;
    const bool concluido = concluir_grupo(ordem, total, &falha) != 0;
    for (int k = 0; k < total; ++k) {
        Conhecido& conhecido = renomeados[k]->conhecido;
        if (ordem[k]->renomeada) {
            conhecido.visto = true;
            conhecido.identidade = ordem[k]->identidade;
        }
        if (ordem[k]->duradoura) {
            conhecido.tamanho = renomeados[k]->gravacao.tamanho;
            conhecido.duradouro = true;
        }
    }
    if (!concluido) {
        avisar_falha_de_escrita(falha.posicao >= 0 ? caminho_de(*renomeados[falha.posicao])
                                                   : falha.pasta);
    }
    return concluido;
}

bool gravar() {
    int a_escrever = 0;
    for (Ficheiro& ficheiro : ficheiros) {
        if (!preparar_gravacao(&ficheiro)) {
            return false;
        }
        a_escrever += ficheiro.gravacao.escrever ? 1 : 0;
    }
    for (Ficheiro& ficheiro : ficheiros) {
        if (ficheiro.gravacao.escrever && a_escrever > 1) {
            adiantar_escrita(&ficheiro.gravacao.substituicao);
        }
    }
    for (Ficheiro& ficheiro : ficheiros) {
        if (ficheiro.gravacao.escrever && !por_no_disco(&ficheiro)) {
            return false;
        }
    }
    return tornar_duradouro_o_resto() && renomear_gravacoes();
}

} // namespace

int carregar_dados() {
    pastas_duradouras = false;
    // The first file that stops the load leaves the files after it unread.
    for (Ficheiro& ficheiro : ficheiros) {
        if (!carregar_ficheiro(&ficheiro)) {
            return 0;
        }
    }
    return 1;
}

int guardar_dados() {
    for (Ficheiro& ficheiro : ficheiros) {
        ficheiro.gravacao.escrever = false;
    }
    const bool gravado = gravar();
    // Only a file to be written had its replacement prepared.
    for (Ficheiro& ficheiro : ficheiros) {
        if (ficheiro.gravacao.escrever) {
            abandonar_substituicao(&ficheiro.gravacao.substituicao);
        }
    }
    if (!gravado) {
        return 0;
    }
    puts("Dados guardados com sucesso!");
    return 1;
}
