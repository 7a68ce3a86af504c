// hortivante: the menu through which one person keeps a small collection of plants watered.
//
// The menu checks no answer: every operation prints its own confirmation or refusal. It only
// tells a number from no number, and the end of the input, which leaves as option 8 does. A
// signal that ends the session (SIGHUP, SIGINT, SIGTERM) is taken as the end of the input at the
// next read of an answer: at once while the program waits for one, else once the command under
// way and its save are done. An answer it cuts short is dropped with its command. The program then
// ends by that signal. Before the first menu, such a signal ends the program at once, saving
// nothing: the tables are not whole yet.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "consola/fluxos_padrao.hpp"
#include "consola/sinais_sessao.hpp"
#include "dados/pasta_dados.hpp"
#include "ficheiros_dados.hpp"
#include "registo_plantas.hpp"
#include "registo_regas.hpp"
#include "registo_tarefas.hpp"
#include "utils.hpp"

#include <csignal>
#include <cstdio>

namespace {

constexpr int OPCAO_SAIR = 8;

constexpr const char* MENU = "\n========== HORTIVANTE ==========\n"
                             "1. Listar plantas\n"
                             "2. Adicionar planta\n"
                             "3. Registrar rega\n"
                             "4. Verificar necessidades de rega\n"
                             "5. Listar tarefas pendentes\n"
                             "6. Criar tarefa\n"
                             "7. Concluir tarefa\n"
                             "8. Guardar e sair\n"
                             "================================\n";

// What became of the answer to one prompt, or of a whole command.
enum class Resposta {
    dada,     // read in full
    invalida, // an integer answer that holds no number: the command is dropped
    fim,      // the input ended: the program leaves
};

Resposta perguntar_inteiro(const char* pergunta, int* valor) {
    fputs(pergunta, stdout);
    switch (ler_numero_da_entrada(valor)) {
    case Leitura::numero:
        return Resposta::dada;
    case Leitura::fim:
        return Resposta::fim;
    case Leitura::sem_numero:
        break;
    }
    puts("Erro: valor inválido, introduza um número inteiro.");
    limpar_buffer();
    return Resposta::invalida;
}

// After a command that may change data. A save that fails leaves the command in the tables, and
// the user must know not to enter it again.
void guardar_comando() {
    if (guardar_dados() == 0) {
        puts("Aviso: as alterações continuam em memória e serão guardadas na próxima gravação "
             "bem-sucedida.");
    }
}

Resposta perguntar_texto(const char* pergunta, char* resposta, int capacidade) {
    fputs(pergunta, stdout);
    return ler_string("", resposta, capacidade) != 0 ? Resposta::dada : Resposta::fim;
}

Resposta adicionar_planta_pelo_menu() {
    int id = 0;
    // Each answer fits whole into the field the registry copies it into.
    char nome[sizeof(Planta::nome)] = "";
    char especie[sizeof(Planta::especie)] = "";
    char data_plantio[sizeof(Planta::data_plantio)] = "";
    int intervalo = 0;
    Resposta r = perguntar_inteiro("ID da planta: ", &id);
    if (r != Resposta::dada) {
        return r;
    }
    limpar_buffer();
    if ((r = perguntar_texto("Nome: ", nome, sizeof nome)) != Resposta::dada ||
        (r = perguntar_texto("Espécie: ", especie, sizeof especie)) != Resposta::dada ||
        (r = perguntar_texto("Data de plantio (DD/MM/AAAA): ", data_plantio,
                             sizeof data_plantio)) != Resposta::dada ||
        (r = perguntar_inteiro("Intervalo de rega (dias): ", &intervalo)) != Resposta::dada) {
        return r;
    }
    adicionar_planta(id, nome, especie, data_plantio, intervalo, obter_data_atual());
    guardar_comando();
    return Resposta::dada;
}

Resposta registrar_rega_pelo_menu() {
    int id_planta = 0;
    int quantidade_ml = 0;
    Resposta r = Resposta::dada;
    if ((r = perguntar_inteiro("ID da planta: ", &id_planta)) != Resposta::dada ||
        (r = perguntar_inteiro("Quantidade de água (ml): ", &quantidade_ml)) != Resposta::dada) {
        return r;
    }
    registrar_rega(id_planta, obter_data_atual(), quantidade_ml);
    guardar_comando();
    return Resposta::dada;
}

Resposta criar_tarefa_pelo_menu() {
    char descricao[sizeof(Tarefa::descricao)] = "";
    int data_prevista = 0;
    Resposta r = Resposta::dada;
    if ((r = perguntar_texto("Descrição da tarefa: ", descricao, sizeof descricao)) !=
            Resposta::dada ||
        (r = perguntar_inteiro("Data prevista (timestamp): ", &data_prevista)) != Resposta::dada) {
        return r;
    }
    criar_tarefa(descricao, data_prevista);
    guardar_comando();
    return Resposta::dada;
}

Resposta concluir_tarefa_pelo_menu() {
    int id = 0;
    const Resposta r = perguntar_inteiro("ID da tarefa: ", &id);
    if (r != Resposta::dada) {
        return r;
    }
    concluir_tarefa(id);
    guardar_comando();
    return Resposta::dada;
}

// Options 1 to 7; any other value but 8 is refused.
Resposta executar_opcao(int opcao) {
    switch (opcao) {
    case 1:
        listar_plantas();
        return Resposta::dada;
    case 2:
        return adicionar_planta_pelo_menu();
    case 3:
        return registrar_rega_pelo_menu();
    case 4:
        verificar_necessidade_rega(obter_data_atual());
        return Resposta::dada;
    case 5:
        listar_tarefas_pendentes();
        return Resposta::dada;
    case 6:
        return criar_tarefa_pelo_menu();
    case 7:
        return concluir_tarefa_pelo_menu();
    default:
        puts("Opção inválida!");
        return Resposta::dada;
    }
}

// Option 8. The exit status tells whether the data reached the disk. After a signal that ends the
// session, a second one ends the program at once, in the middle of this save: each file is then
// wholly old or wholly new, as after any kill.
int guardar_e_sair() {
    if (sinal_recebido() != 0) {
        ceder_aos_sinais();
    }
    if (guardar_dados() == 0) {
        puts("Erro: os dados não foram guardados. A sair...");
        return 1;
    }
    puts("Dados guardados. A sair...");
    return 0;
}

int executar_menu() {
    for (;;) {
        fputs(MENU, stdout);
        fputs("Opcao: ", stdout);
        // What the last command printed, its save's confirmation among it, is out before the next
        // command touches a file. Within a command, output waits for a wait for input.
        fflush(stdout);
        int opcao = 0;
        const Leitura leitura = ler_numero_da_entrada(&opcao);
        if (leitura != Leitura::fim) {
            limpar_buffer();
            if (leitura == Leitura::sem_numero) {
                opcao = 0;
            }
            if (opcao == OPCAO_SAIR) {
                return guardar_e_sair();
            }
        }
        if (leitura == Leitura::fim || executar_opcao(opcao) == Resposta::fim) {
            // The answer never came: end the line the prompt began, then leave as option 8 does.
            // A read error is no end the user chose: whatever the save does, the run failed.
            // A signal's end is as the end of the input; main then ends by the signal.
            putchar('\n');
            if (entrada_com_erro()) {
                puts("Erro: não foi possível ler a entrada.");
                guardar_e_sair();
                return 1;
            }
            return guardar_e_sair();
        }
    }
}

// Every way out of the run: standard output is written out, and a signal that ends the session,
// once recorded, ends the program by its default action, so that whoever started the program sees
// that signal.
int terminar(int estado) {
    fflush(stdout);
    terminar_pelo_sinal();
    return estado;
}

} // namespace

// The whole run, from the start-up to the end of the dialogue: the exit status. main is this
// alone, and the fuzz targets run the program through it.
int executar_hortivante() {
    // A reader that goes away must not end the program part-way: the commands still waiting in
    // the input are carried out and saved, and what was meant for it is lost.
    signal(SIGPIPE, SIG_IGN);
    // A limit on file sizes must fail a write, which the save reports, not kill the program with
    // a temporary file left behind.
    signal(SIGXFSZ, SIG_IGN);
    abrir_saida_padrao();
    vigiar_sinais();
    abrir_entrada_padrao();
    if (!abrir_pasta_dados()) {
        return terminar(1);
    }
    inicializar_plantas();
    inicializar_regas();
    inicializar_tarefas();
    int estado = 1;
    if (carregar_dados() != 0 && !arranque_interrompido()) {
        comecar_dialogo();
        estado = executar_menu();
    }
    fechar_pasta_dados();
    return terminar(estado);
}

// The fuzz targets bring libFuzzer's own main, and leave this one out.
#ifndef HORTIVANTE_SEM_MAIN
int main() {
    return executar_hortivante();
}
#endif
