// ficheiros_dados: the three tables kept in their data files: loaded at start-up, saved after
// each command that may change them.
//
// This module holds what the run knows of each data file: its table's operations, its bytes as
// last read or written, whether its path still names the file last seen, and when a copy must
// keep what a file held. The line format lies in dados/registos_csv, the paths and the start-up's
// checks in dados/pasta_dados. How files are read, replaced and copied lies in ficheiros/.
//
// Loading hands every record to its registry's own operation, so that a stored record passes the
// same checks as one typed at the menu. Saving formats each table over the bytes this run last
// read or wrote of its file. It replaces only the files whose bytes change, or that are no longer
// the file last seen.
//
// The waterings are renamed into place first and the plants last. Loading recomputes a plant's
// last-watering day from its waterings, so a save cut short between its renames still reloads as
// the result of one whole command.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros_dados.hpp"

#include "consola/sinais_sessao.hpp"
#include "dados/pasta_dados.hpp"
#include "dados/registos_csv.hpp"
#include "ficheiros/leitura_ficheiros.hpp"
#include "ficheiros/substituicao_ficheiros.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace {

constexpr char SUFIXO_COPIA[] = ".bak";

static_assert(largura_linha(CAMPOS_PLANTA) <= LARGURA_MAXIMA_LINHA &&
              largura_linha(CAMPOS_REGA) <= LARGURA_MAXIMA_LINHA &&
              largura_linha(CAMPOS_TAREFA) <= LARGURA_MAXIMA_LINHA);

// What reading one record gave.
enum class Reposicao {
    aceite,   // read in full, and its registry took it
    recusado, // read in full, and its registry refused it with its own message
    ilegivel, // it could not be read in full: the reading of the file ends there
};

// Each record read is handed to its registry's own operation, so that a stored record passes the
// same checks as one typed at the menu.

Reposicao repor_planta(LeitorBlocos* leitor) {
    Planta p{};
    if (!ler_registo(leitor, CAMPOS_PLANTA, &p)) {
        return Reposicao::ilegivel;
    }
    return adicionar_planta(p.id, p.nome, p.especie, p.data_plantio, p.intervalo_rega,
                            p.ultima_rega) != 0
               ? Reposicao::aceite
               : Reposicao::recusado;
}

Reposicao repor_rega(LeitorBlocos* leitor) {
    Rega r{};
    if (!ler_registo(leitor, CAMPOS_REGA, &r)) {
        return Reposicao::ilegivel;
    }
    // The stored identifier is dropped: the log numbers its waterings afresh.
    return registrar_rega(r.id_planta, r.data, r.quantidade_ml) != 0 ? Reposicao::aceite
                                                                     : Reposicao::recusado;
}

Reposicao repor_tarefa(LeitorBlocos* leitor) {
    Tarefa t{};
    if (!ler_registo(leitor, CAMPOS_TAREFA, &t)) {
        return Reposicao::ilegivel;
    }
    if (criar_tarefa(t.descricao, t.data_prevista) == 0) {
        return Reposicao::recusado;
    }
    // The task just created, not the stored identifier: a hand-edited file must never mark
    // another task done.
    if (t.concluida == 1) {
        concluir_tarefa(get_total_tarefas());
    }
    return Reposicao::aceite;
}

// Every record of a table, in table order, one line each. False when the buffer was too small.

bool formatar_plantas(Escrita* escrita) {
    Planta p{};
    for (int i = 0; obter_planta_na_posicao(i, &p) != 0; ++i) {
        if (!escrever_registo(CAMPOS_PLANTA, &p, escrita)) {
            return false;
        }
    }
    return true;
}

bool formatar_regas(Escrita* escrita) {
    Rega r{};
    for (int id = 1; obter_rega(id, &r) != 0; ++id) {
        if (!escrever_registo(CAMPOS_REGA, &r, escrita)) {
            return false;
        }
    }
    return true;
}

bool formatar_tarefas(Escrita* escrita) {
    Tarefa t{};
    for (int id = 1; obter_tarefa(id, &t) != 0; ++id) {
        if (!escrever_registo(CAMPOS_TAREFA, &t, escrita)) {
            return false;
        }
    }
    return true;
}

// What each data file holds: its table's operations, in the order of FicheiroDados.
struct Tabela {
    const char* registos; // what the file's count line calls its records
    int (*esvaziar)();
    int (*contar)();
    Reposicao (*repor)(LeitorBlocos* leitor);
    bool (*formatar)(Escrita* escrita);
};
constexpr Tabela TABELAS[TOTAL_FICHEIROS] = {
    {"Plantas", inicializar_plantas, get_total_plantas, repor_planta, formatar_plantas},
    {"Regas", inicializar_regas, get_total_regas, repor_rega, formatar_regas},
    {"Tarefas", inicializar_tarefas, get_total_tarefas, repor_tarefa, formatar_tarefas},
};

// Each file's bytes as this run last read (after any byte-order mark) or wrote them. A full table
// of the widest lines fits, so these buffers also serve as the blocks in which a larger,
// hand-edited file is read.
char bytes_plantas[MAX_PLANTAS * largura_linha(CAMPOS_PLANTA)];
char bytes_regas[MAX_REGAS * largura_linha(CAMPOS_REGA)];
char bytes_tarefas[MAX_TAREFAS * largura_linha(CAMPOS_TAREFA)];

// What this run knows of a data file.
struct Conhecido {
    int tamanho; // its bytes lie in its buffer while this is not -1, for as long as
                 // its path names the file of that identity
    bool visto;  // identidade is that of the file this run last read or wrote
    Identidade identidade;
    timespec mudanca;   // that file's time of change then: a held descriptor that shows another
                        // was renamed, linked, removed or changed since
    bool por_rever;     // its identity could not be read once it was in place: it is taken
                        // from the held descriptor at the next save
    bool sem_atributos; // this run gave that file no extended attribute: while its time of
                        // change is mudanca, it holds none
    int descritor;      // that file, held open; -1 when the run holds none
    bool duradouro;     // this run made it durable: wrote it and synced its folder, or
                        // synced it as it was
};

// A data file in the save under way.
struct Gravacao {
    Substituicao substituicao;
    int tamanho;    // of the new bytes
    bool formatada; // they fit the buffer
    bool alterada;  // they differ from the bytes known of the file
    bool escrever;  // its bytes change, or its path no longer names the file last seen
};

// One data file: its buffer, what the run knows of it, and its part of a save.
struct Ficheiro {
    FicheiroDados dados;
    char* bytes;
    int capacidade;
    Conhecido conhecido;
    Gravacao gravacao;
};

constexpr Conhecido DESCONHECIDO{-1, false, {}, {}, false, false, -1, false};

template <size_t N> Ficheiro descrever(FicheiroDados dados, char (&bytes)[N]) {
    return Ficheiro{dados, bytes, static_cast<int>(N), DESCONHECIDO, {}};
}

Ficheiro ficheiros[TOTAL_FICHEIROS] = {
    descrever(FICHEIRO_PLANTAS, bytes_plantas),
    descrever(FICHEIRO_REGAS, bytes_regas),
    descrever(FICHEIRO_TAREFAS, bytes_tarefas),
};

const Tabela& tabela_de(const Ficheiro& ficheiro) {
    return TABELAS[ficheiro.dados];
}

const char* caminho_de(const Ficheiro& ficheiro) {
    return caminho_dados(ficheiro.dados);
}

// See the top of this file.
constexpr FicheiroDados ORDEM_DAS_RENOMEACOES[TOTAL_FICHEIROS] = {FICHEIRO_REGAS, FICHEIRO_TAREFAS,
                                                                  FICHEIRO_PLANTAS};

// Whether this run has synced the data folder and the folder that holds it.
bool pastas_duradouras = false;

// The name of the copy last made or tried in the data folder, which the messages name as
// "data/NAME".
char nome_copia[CAPACIDADE_NOME];

// The messages of this module, each printed here alone.

void avisar_falha_de_abertura(const char* caminho) {
    printf("Erro ao abrir %s para escrita\n", caminho);
}

void avisar_falha_de_escrita(const char* caminho) {
    printf("Erro ao escrever %s\n", caminho);
}

void avisar_falha_de_copia() {
    printf("Erro ao criar a cópia %s/%s\n", PASTA_DADOS, nome_copia);
}

bool recusar_ilegivel(const Ficheiro& ficheiro) {
    printf("Erro: não foi possível ler %s\n", caminho_de(ficheiro));
    return false;
}

void escrever_contagem(const Ficheiro& ficheiro) {
    const Tabela& tabela = tabela_de(ficheiro);
    printf("%s carregadas: %d\n", tabela.registos, tabela.contar());
}

// A descriptor the run no longer holds. A close interrupted by a signal has closed it too.
bool largar_descritor(Conhecido* conhecido) {
    if (conhecido->descritor < 0) {
        return true;
    }
    const bool fechado = close(conhecido->descritor) == 0 || errno == EINTR;
    conhecido->descritor = -1;
    return fechado;
}

// The file open as origem is the one the run holds of this data file from now on.
void segurar(Ficheiro* ficheiro, const FicheiroAberto& origem) {
    Conhecido& conhecido = ficheiro->conhecido;
    largar_descritor(&conhecido);
    conhecido.descritor = origem.descritor;
    conhecido.visto = true;
    conhecido.identidade = origem.identidade;
    conhecido.mudanca = origem.estado.st_ctim;
    conhecido.por_rever = false;
    conhecido.sem_atributos = false;
}

// Writes into nome_copia the first free name of file.bak, file.bak.1, ... in the data folder.
// False when none could be had: the name is then the first of them, or the one that could not be
// looked at.
bool nomear_copia(const Ficheiro& ficheiro) {
    const int pasta = pasta_de_dados();
    const bool livre = pasta >= 0 && escolher_nome_livre(pasta, nome_dados(ficheiro.dados),
                                                         SUFIXO_COPIA, nome_copia);
    if (pasta < 0 || nome_copia[0] == '\0') {
        snprintf(nome_copia, sizeof nome_copia, "%s%s", nome_dados(ficheiro.dados), SUFIXO_COPIA);
    }
    return livre;
}

// Copies the open data file, whole as it was when opened, to the first free name of file.bak,
// file.bak.1, ... in the data folder, with the file's attributes. False when no copy was made:
// nome_copia then names the copy that could not be written.
bool fazer_copia(const FicheiroAberto& origem, const Ficheiro& ficheiro) {
    if (!nomear_copia(ficheiro)) {
        return false;
    }
    const Modelo modelo{origem.descritor, origem.estado, false};
    const int pasta = pasta_de_dados();
    const bool feita =
        copiar_ficheiro(origem.descritor, origem.estado.st_size, &modelo, pasta, nome_copia);
    notar_copia();
    return feita;
}

// The copy of a file that loading did not take whole. False, with the messages, when no copy was
// made: the caller must then not go on.
bool copiar_original(const FicheiroAberto& origem, const Ficheiro& ficheiro) {
    if (!fazer_copia(origem, ficheiro)) {
        if (arranque_interrompido()) {
            return false;
        }
        avisar_falha_de_copia();
        printf("Erro: não há cópia de %s; o programa termina sem o substituir.\n",
               caminho_de(ficheiro));
        return false;
    }
    printf("Aviso: cópia do ficheiro original guardada em %s/%s\n", PASTA_DADOS, nome_copia);
    return true;
}

// The file at a data file's route is not the one this run last read or wrote: another program put
// it there, and what it holds may exist nowhere else. Its copy is made before the save replaces
// it, and the file counts as seen, held as the new one's model. False, with the message, when no
// copy was made.
bool copiar_alterado(Ficheiro* ficheiro, const Via& via) {
    FicheiroAberto origem{};
    const bool legivel =
        abrir_para_ler(via.pasta, via.nome, via.estado, &origem) == Abertura::aberto;
    // Nothing to copy from: the message names the copy that would have been made.
    const bool feita = legivel ? fazer_copia(origem, *ficheiro) : (nomear_copia(*ficheiro), false);
    if (!feita) {
        if (legivel) {
            fechar_aberto(&origem);
        }
        avisar_falha_de_copia();
        return false;
    }
    segurar(ficheiro, origem);
    printf("Aviso: %s foi alterado por outro programa; cópia guardada em %s/%s\n",
           caminho_de(*ficheiro), PASTA_DADOS, nome_copia);
    return true;
}

// Replays the records until one cannot be read in full. True when the file was read to its end;
// *interrompido tells whether it stopped at a record, *recusado whether a registry refused one,
// *inicio where the last record read began.
bool ler_registos(Ficheiro* ficheiro, LeitorBlocos* leitor, bool* interrompido, bool* recusado,
                  long long* inicio) {
    const Tabela& tabela = tabela_de(*ficheiro);
    *interrompido = false;
    *recusado = false;
    while (leitor->saltar_espacos()) {
        *inicio = leitor->posicao();
        const Reposicao reposicao = tabela.repor(leitor);
        if (reposicao == Reposicao::ilegivel) {
            *interrompido = true;
            break;
        }
        *recusado = *recusado || reposicao == Reposicao::recusado;
    }
    return !leitor->falhou();
}

// Reads the records of an open file; then warns about what was left unread and keeps a copy of a
// file that was not taken whole. False, with a message, when the program must not go on; without
// one when a signal stopped the start-up, which then ends by it: the load, the count of the line
// or the copy that it cut short failed for no fault of the file.
bool carregar_aberto(Ficheiro* ficheiro, const FicheiroAberto& aberto) {
    const Tabela& tabela = tabela_de(*ficheiro);
    tabela.esvaziar();
    // Up to the size the file had when it was opened, the size its identity holds: what another
    // program appends meanwhile is left for the next save to find changed, and copy.
    LeitorBlocos leitor(aberto.descritor, ficheiro->bytes, ficheiro->capacidade,
                        aberto.estado.st_size);
    bool interrompido = false;
    bool recusado = false;
    long long inicio = 0;
    if (!ler_registos(ficheiro, &leitor, &interrompido, &recusado, &inicio)) {
        return !arranque_interrompido() && recusar_ilegivel(*ficheiro);
    }
    if (interrompido) {
        const long long linha = contar_linha(aberto.descritor, 0, 1, inicio);
        if (arranque_interrompido()) {
            return false;
        }
        printf(
            "Aviso: %s: a linha %lld não pôde ser lida; o resto do ficheiro não foi carregado.\n",
            caminho_de(*ficheiro), linha);
    }
    if (interrompido || recusado) {
        return copiar_original(aberto, *ficheiro);
    }
    ficheiro->conhecido.tamanho = leitor.tamanho_inteiro();
    return true;
}

// Loads one data file, and holds it open: the file this run last read. False, with a message,
// when the program must not go on: the file exists but cannot be read, or its copy could not be
// made.
bool carregar_ficheiro(Ficheiro* ficheiro) {
    largar_descritor(&ficheiro->conhecido);
    ficheiro->conhecido = DESCONHECIDO;
    FicheiroAberto aberto{};
    switch (abrir_dados(ficheiro->dados, &aberto)) {
    case Abertura::ausente:
        printf("Ficheiro %s não encontrado. A criar novo...\n", caminho_de(*ficheiro));
        return true;
    case Abertura::mudou:
    case Abertura::ilegivel:
        return recusar_ilegivel(*ficheiro);
    case Abertura::aberto:
        break;
    }
    segurar(ficheiro, aberto);
    if (!carregar_aberto(ficheiro, aberto)) {
        largar_descritor(&ficheiro->conhecido);
        return false;
    }
    escrever_contagem(*ficheiro);
    return true;
}

// The identity of a file put in place whose fstat failed then, read now from its held
// descriptor. False when it cannot be.
bool rever_identidade(Conhecido* conhecido) {
    if (!conhecido->por_rever) {
        return true;
    }
    struct stat estado {};
    if (conhecido->descritor < 0 || fstat(conhecido->descritor, &estado) != 0) {
        return false;
    }
    conhecido->identidade = identidade_de(estado);
    conhecido->mudanca = estado.st_ctim;
    conhecido->por_rever = false;
    return true;
}

// Whether the path of a file whose bytes do not change still names the file last seen. With the
// data folder's names unchanged, the held descriptor tells it: the file still has its name (a
// rename over it, a removal or a new link would have changed its time of change) and its size
// and time of modification. Else the path is looked at. A file the run holds no descriptor of is
// written again.
Presenca olhar_sem_gravar(Ficheiro* ficheiro) {
    Conhecido& conhecido = ficheiro->conhecido;
    if (conhecido.descritor < 0) {
        return Presenca::outro;
    }
    if (!rever_identidade(&conhecido)) {
        return Presenca::ilegivel;
    }
    struct stat estado {};
    if (basta_o_descritor(ficheiro->dados)) {
        if (fstat(conhecido.descritor, &estado) != 0) {
            return Presenca::ilegivel;
        }
        if (estado.st_nlink > 0 && mesmo_tempo(estado.st_ctim, conhecido.mudanca) &&
            identidades_iguais(identidade_de(estado), conhecido.identidade)) {
            return Presenca::o_mesmo;
        }
    }
    const Presenca presenca = olhar_caminho(caminho_de(*ficheiro), &conhecido.identidade, &estado);
    if (presenca == Presenca::o_mesmo) {
        conhecido.mudanca = estado.st_ctim;
    }
    return presenca;
}

// What the checked route leads to, against the file last seen.
Presenca presenca_na_via(const Conhecido& conhecido, const Via& via) {
    if (!via.existe) {
        return Presenca::ausente;
    }
    return conhecido.visto && identidades_iguais(identidade_de(via.estado), conhecido.identidade)
               ? Presenca::o_mesmo
               : Presenca::outro;
}

// Writes the new bytes to a temporary file beside the file, in the folder checked. False, with the
// message naming the file, when that failed.
bool escrever_temporario(Ficheiro* ficheiro, const Via& via) {
    Conhecido& conhecido = ficheiro->conhecido;
    Gravacao& gravacao = ficheiro->gravacao;
    if (via.existe && conhecido.descritor < 0) {
        FicheiroAberto aberto{};
        if (abrir_para_ler(via.pasta, via.nome, via.estado, &aberto) != Abertura::aberto) {
            avisar_falha_de_abertura(caminho_de(*ficheiro));
            return false;
        }
        segurar(ficheiro, aberto);
    }
    // The file there is the new one's model, its owner, bits and attributes kept. One this run
    // wrote with no attribute holds none while nothing has changed it since.
    const Modelo modelo{conhecido.descritor, via.estado,
                        conhecido.sem_atributos &&
                            mesmo_tempo(via.estado.st_ctim, conhecido.mudanca)};
    if (!iniciar_substituicao(&gravacao.substituicao, via.pasta, via.nome,
                              via.existe ? &modelo : nullptr)) {
        avisar_falha_de_abertura(caminho_de(*ficheiro));
        return false;
    }
    if (!escrever_substituicao(&gravacao.substituicao, ficheiro->bytes,
                               static_cast<size_t>(gravacao.tamanho))) {
        avisar_falha_de_escrita(caminho_de(*ficheiro));
        return false;
    }
    return true;
}

// Formats the table over the bytes known of its file: no system call. Bytes that change overwrite
// the known ones in the buffer: until the new ones are in place, nothing is known of the file.
void formatar(Ficheiro* ficheiro) {
    Gravacao& gravacao = ficheiro->gravacao;
    Escrita escrita =
        abrir_escrita(ficheiro->bytes, ficheiro->capacidade, ficheiro->conhecido.tamanho);
    const Tabela& tabela = tabela_de(*ficheiro);
    gravacao.formatada = tabela.formatar(&escrita);
    gravacao.tamanho = escrita.tamanho;
    gravacao.alterada = escrita.alterada || escrita.tamanho != escrita.conhecidos;
    if (gravacao.alterada) {
        ficheiro->conhecido.tamanho = -1;
    }
}

// Decides whether the file must be written and, when it must, checks the route to it (nothing of it
// is read, copied or written before), copies a file that another program changed, and writes the
// new bytes to a temporary file in the folder checked. False, with the message naming the file,
// when that failed.
bool preparar_gravacao(Ficheiro* ficheiro) {
    Conhecido& conhecido = ficheiro->conhecido;
    Gravacao& gravacao = ficheiro->gravacao;
    if (!gravacao.alterada) {
        const Presenca presenca = olhar_sem_gravar(ficheiro);
        if (presenca == Presenca::o_mesmo) {
            return true;
        }
        // A stat that failed leaves unknown whether a file lies there: written as new, it would
        // lose its bits and attributes, and what another program put there would go uncopied.
        if (presenca == Presenca::ilegivel) {
            avisar_falha_de_abertura(caminho_de(*ficheiro));
            return false;
        }
    }
    gravacao.escrever = true;
    preparar_substituicao(&gravacao.substituicao);
    // A file written again is known again only once its bytes are in place.
    conhecido.tamanho = -1;
    Via via{};
    if (!verificar_para_gravar(ficheiro->dados, &via) || !rever_identidade(&conhecido)) {
        avisar_falha_de_abertura(caminho_de(*ficheiro));
        return false;
    }
    // Only a regular file holds records to keep, and the check let through no other.
    if (presenca_na_via(conhecido, via) == Presenca::outro && !copiar_alterado(ficheiro, via)) {
        return false;
    }
    if (!gravacao.formatada) {
        avisar_falha_de_escrita(caminho_de(*ficheiro));
        return false;
    }
    return escrever_temporario(ficheiro, via);
}

bool por_no_disco(Ficheiro* ficheiro) {
    if (!sincronizar_substituicao(&ficheiro->gravacao.substituicao)) {
        avisar_falha_de_escrita(caminho_de(*ficheiro));
        return false;
    }
    return true;
}

// Adds pasta to the folders to sync unless it is there already or is none.
void juntar_pasta(int* pastas, Ficheiro** donos, int* total, int pasta, Ficheiro* dono) {
    if (pasta < 0) {
        return;
    }
    for (int i = 0; i < *total; ++i) {
        if (pastas[i] == pasta) {
            return;
        }
    }
    pastas[*total] = pasta;
    donos[(*total)++] = dono;
}

// What a confirmation will cover though this save does not write it: the data files left as they
// are, unless this run made them durable already, with the folders they live in, and, once a run,
// the data folder and the working folder. A run cut short may have left a rename that was never
// synced. The files are synced through the descriptors held, the folders through the locks'.
bool tornar_duradouro_o_resto() {
    int descritores[TOTAL_FICHEIROS];
    Ficheiro* deixados[TOTAL_FICHEIROS];
    int total = 0;
    int pastas[TOTAL_FICHEIROS + 1];
    Ficheiro* donos[TOTAL_FICHEIROS + 1];
    int total_pastas = 0;
    if (!pastas_duradouras) {
        juntar_pasta(pastas, donos, &total_pastas, pasta_de_dados(), nullptr);
    }
    for (Ficheiro& ficheiro : ficheiros) {
        if (!ficheiro.gravacao.escrever && !ficheiro.conhecido.duradouro) {
            descritores[total] = ficheiro.conhecido.descritor;
            deixados[total++] = &ficheiro;
            juntar_pasta(pastas, donos, &total_pastas, pasta_de(ficheiro.dados), &ficheiro);
        }
    }
    if (total == 0 && pastas_duradouras) {
        return true;
    }
    int falha = 0;
    if (!sincronizar_existentes(descritores, total, pastas, total_pastas, !pastas_duradouras,
                                &falha)) {
        if (falha < total) {
            avisar_falha_de_escrita(caminho_de(*deixados[falha]));
        } else if (falha < total + total_pastas && donos[falha - total] != nullptr) {
            avisar_falha_de_escrita(texto_da_pasta(donos[falha - total]->dados));
        } else {
            avisar_falha_de_escrita(falha < total + total_pastas ? PASTA_DADOS : PASTA_ATUAL);
        }
        return false;
    }
    for (int k = 0; k < total; ++k) {
        deixados[k]->conhecido.duradouro = true;
    }
    pastas_duradouras = true;
    return true;
}

// The files about to be replaced are no longer held: their bytes are on the disk already, and
// their models read.
bool largar_substituidos() {
    for (Ficheiro& ficheiro : ficheiros) {
        if (ficheiro.gravacao.escrever && !largar_descritor(&ficheiro.conhecido)) {
            avisar_falha_de_escrita(caminho_de(ficheiro));
            return false;
        }
    }
    return true;
}

// Renames the written files into place in their order. A file counts as seen and held once
// renamed, and its bytes as known once its folder is synced: a file whose rename may still be
// lost must be written again by the next save, which syncs anew.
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
    FalhaGrupo falha{};
    const bool concluido = concluir_grupo(ordem, total, &falha);
    const Ficheiro* sem_estado = nullptr;
    for (int k = 0; k < total; ++k) {
        Conhecido& conhecido = renomeados[k]->conhecido;
        Substituicao& substituicao = *ordem[k];
        if (substituicao.renomeada) {
            conhecido.descritor = tomar_descritor(&substituicao);
            conhecido.visto = true;
            conhecido.identidade = substituicao.identidade;
            conhecido.mudanca = substituicao.estado.st_ctim;
            conhecido.por_rever = !substituicao.com_estado;
            conhecido.sem_atributos = substituicao.sem_atributos && substituicao.com_estado;
            notar_renomeado(renomeados[k]->dados,
                            substituicao.com_estado ? &substituicao.estado : nullptr);
            if (!substituicao.com_estado && sem_estado == nullptr) {
                sem_estado = renomeados[k];
            }
        }
        if (substituicao.duradoura) {
            conhecido.tamanho = renomeados[k]->gravacao.tamanho;
            conhecido.duradouro = true;
        }
    }
    if (!concluido) {
        const Ficheiro& falhado = *renomeados[falha.posicao];
        avisar_falha_de_escrita(falha.pasta ? texto_da_pasta(falhado.dados) : caminho_de(falhado));
        return false;
    }
    if (sem_estado != nullptr) {
        avisar_falha_de_escrita(caminho_de(*sem_estado));
        return false;
    }
    return true;
}

// The first file the save was to write, else the first data file: what a route that cannot be
// checked fails.
const Ficheiro& primeiro_a_escrever() {
    const Ficheiro* const primeiro =
        std::find_if(std::begin(ficheiros), std::end(ficheiros),
                     [](const Ficheiro& ficheiro) { return ficheiro.gravacao.alterada; });
    return primeiro != std::end(ficheiros) ? *primeiro : ficheiros[0];
}

bool gravar() {
    for (Ficheiro& ficheiro : ficheiros) {
        formatar(&ficheiro);
    }
    if (rever_pasta_dados() == Revisao::falhou) {
        avisar_falha_de_abertura(caminho_de(primeiro_a_escrever()));
        return false;
    }
    for (Ficheiro& ficheiro : ficheiros) {
        if (!preparar_gravacao(&ficheiro)) {
            return false;
        }
    }
    // The kernel starts writing each file out before the sync of the one before it waits, so
    // that the syncs overlap; the first one's sync starts its own.
    bool primeira = true;
    for (Ficheiro& ficheiro : ficheiros) {
        if (ficheiro.gravacao.escrever) {
            if (!primeira) {
                adiantar_escrita(&ficheiro.gravacao.substituicao);
            }
            primeira = false;
        }
    }
    for (Ficheiro& ficheiro : ficheiros) {
        if (ficheiro.gravacao.escrever && !por_no_disco(&ficheiro)) {
            return false;
        }
    }
    return tornar_duradouro_o_resto() && largar_substituidos() && renomear_gravacoes();
}

} // namespace

int carregar_dados() {
    pastas_duradouras = false;
    // The first file that stops the load leaves the files after it unread; so does a signal.
    for (Ficheiro& ficheiro : ficheiros) {
        if (arranque_interrompido() || !carregar_ficheiro(&ficheiro)) {
            return 0;
        }
    }
    return 1;
}

int guardar_dados() {
    for (Ficheiro& ficheiro : ficheiros) {
        ficheiro.gravacao.escrever = false;
        ficheiro.gravacao.alterada = false;
    }
    bool gravado = gravar();
    // Only a file to be written had its replacement prepared.
    for (Ficheiro& ficheiro : ficheiros) {
        if (ficheiro.gravacao.escrever) {
            abandonar_substituicao(&ficheiro.gravacao.substituicao);
        }
    }
    // The data folder's times after the save, read once its files are in place.
    if (!concluir_revisao(gravado)) {
        avisar_falha_de_escrita(PASTA_DADOS);
        gravado = false;
    }
    if (!gravado) {
        return 0;
    }
    puts("Dados guardados com sucesso!");
    return 1;
}
