// registos_csv: the records of the three tables as the lines of their data files: each record's
// fields, listed once, drive its reading, its writing and the width of its longest line.
//
// A line is the fields in order, separated by one comma: an int in plain decimal, a text as its
// bytes lie. Reading takes the same fields in the same order: a number after any white space, a
// comma, a text of one byte up to its width before the next comma.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/registos_csv.hpp"

#include <charconv>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// A line in the making, of the longest line's width.
template <size_t N> struct Linha { char bytes[N]; };

// One field written at fim, its comma before it unless it is the first. Returns the end.
template <Campo campo, size_t posicao> char* escrever_campo(const char* base, char* fim) {
    if constexpr (posicao > 0) {
        *fim++ = ',';
    }
    if constexpr (campo.capacidade == 0) {
        int valor = 0;
        memcpy(&valor, base + campo.deslocamento, sizeof valor);
        return std::to_chars(fim, fim + LARGURA_INTEIRO, valor).ptr;
    } else {
        const char* const texto = base + campo.deslocamento;
        const size_t tamanho = strnlen(texto, static_cast<size_t>(campo.capacidade) - 1);
        return static_cast<char*>(memcpy(fim, texto, tamanho)) + tamanho;
    }
}

// Writes the record's fields, in order, into linha as one line. Returns its end. The fields are
// known when this is compiled, so each becomes its own few instructions.
template <const auto& campos, size_t... posicoes>
char* escrever_campos(const void* registo, char* linha, std::index_sequence<posicoes...>) {
    const char* const base = static_cast<const char*>(registo);
    char* fim = linha;
    ((fim = escrever_campo<campos[posicoes], posicoes>(base, fim)), ...);
    *fim++ = '\n';
    return fim;
}

// One field read into the record, after the comma that must precede it unless it is the first.
template <Campo campo, size_t posicao> bool ler_campo(LeitorBlocos* leitor, char* base) {
    if constexpr (posicao > 0) {
        if (leitor->tomar() != ',') {
            return false;
        }
    }
    if constexpr (campo.capacidade == 0) {
        int valor = 0;
        if (leitor->ler_numero(&valor) != Leitura::numero) {
            return false;
        }
        memcpy(base + campo.deslocamento, &valor, sizeof valor);
        return true;
    } else {
        return leitor->ler_texto(',', base + campo.deslocamento, campo.capacidade - 1);
    }
}

// Reads the record's fields from leitor, in order. False at the first step that fails.
template <const auto& campos, size_t... posicoes>
bool ler_campos(LeitorBlocos* leitor, void* registo, std::index_sequence<posicoes...>) {
    char* const base = static_cast<char*>(registo);
    return (ler_campo<campos[posicoes], posicoes>(leitor, base) && ...);
}

template <const auto& campos> bool ler_registo(LeitorBlocos* leitor, void* registo) {
    return ler_campos<campos>(leitor, registo, std::make_index_sequence<std::size(campos)>{});
}

// Lays one line over the known bytes. False, writing nothing, when it does not fit.
bool juntar_linha(Escrita* escrita, const char* linha, const char* fim) {
    const int tamanho = static_cast<int>(fim - linha);
    if (tamanho > escrita->capacidade - escrita->tamanho) {
        escrita->cheia = true;
        return false;
    }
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
    return true;
}

template <const auto& campos, typename Registo>
bool juntar_registo(const Registo& registo, Escrita* escrita) {
    Linha<static_cast<size_t>(largura_linha(campos))> linha;
    return juntar_linha(escrita, linha.bytes,
                        escrever_campos<campos>(&registo, linha.bytes,
                                                std::make_index_sequence<std::size(campos)>{}));
}

bool formatar_plantas(Escrita* escrita) {
    Planta p{};
    for (int i = 0; obter_planta_na_posicao(i, &p) != 0; ++i) {
        if (!juntar_registo<CAMPOS_PLANTA>(p, escrita)) {
            return false;
        }
    }
    return true;
}

bool formatar_regas(Escrita* escrita) {
    Rega r{};
    for (int id = 1; obter_rega(id, &r) != 0; ++id) {
        if (!juntar_registo<CAMPOS_REGA>(r, escrita)) {
            return false;
        }
    }
    return true;
}

bool formatar_tarefas(Escrita* escrita) {
    Tarefa t{};
    for (int id = 1; obter_tarefa(id, &t) != 0; ++id) {
        if (!juntar_registo<CAMPOS_TAREFA>(t, escrita)) {
            return false;
        }
    }
    return true;
}

Reposicao repor_planta(LeitorBlocos* leitor) {
    Planta p{};
    if (!ler_registo<CAMPOS_PLANTA>(leitor, &p)) {
        return Reposicao::ilegivel;
    }
    return adicionar_planta(p.id, p.nome, p.especie, p.data_plantio, p.intervalo_rega,
                            p.ultima_rega) != 0
               ? Reposicao::aceite
               : Reposicao::recusado;
}

Reposicao repor_rega(LeitorBlocos* leitor) {
    Rega r{};
    if (!ler_registo<CAMPOS_REGA>(leitor, &r)) {
        return Reposicao::ilegivel;
    }
    // The stored identifier is dropped: the log numbers its waterings afresh.
    return registrar_rega(r.id_planta, r.data, r.quantidade_ml) != 0 ? Reposicao::aceite
                                                                     : Reposicao::recusado;
}

Reposicao repor_tarefa(LeitorBlocos* leitor) {
    Tarefa t{};
    if (!ler_registo<CAMPOS_TAREFA>(leitor, &t)) {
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

} // namespace

void esvaziar_tabela(Tabela tabela) {
    switch (tabela) {
    case Tabela::plantas:
        inicializar_plantas();
        return;
    case Tabela::regas:
        inicializar_regas();
        return;
    case Tabela::tarefas:
        break;
    }
    inicializar_tarefas();
}

int contar_registos(Tabela tabela) {
    switch (tabela) {
    case Tabela::plantas:
        return get_total_plantas();
    case Tabela::regas:
        return get_total_regas();
    case Tabela::tarefas:
        break;
    }
    return get_total_tarefas();
}

bool ha_registo(LeitorBlocos* leitor) {
    return leitor->saltar_espacos();
}

Reposicao repor_registo(Tabela tabela, LeitorBlocos* leitor) {
    switch (tabela) {
    case Tabela::plantas:
        return repor_planta(leitor);
    case Tabela::regas:
        return repor_rega(leitor);
    case Tabela::tarefas:
        break;
    }
    return repor_tarefa(leitor);
}

Escrita abrir_escrita(char* bytes, int capacidade, int conhecidos) {
    return Escrita{bytes, capacidade, 0, conhecidos, false, false};
}

bool formatar_tabela(Tabela tabela, Escrita* escrita) {
    switch (tabela) {
    case Tabela::plantas:
        return formatar_plantas(escrita);
    case Tabela::regas:
        return formatar_regas(escrita);
    case Tabela::tarefas:
        break;
    }
    return formatar_tarefas(escrita);
}
