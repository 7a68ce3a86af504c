// pasta_dados: where the data lives, as this run holds it: the data files' paths, checked by the
// start-up's rules, their folders held open and locked.
//
// The start-up walks each data path once, one name at a time through folders held open
// (ficheiros/caminhos). What the walk found is what the rules check and what the run then uses:
// the folder each file lives in stays open and locked, and the file is opened in it for its load.
//
// A save checks again the route to each file it is about to write, by the same rules, and makes
// every call of the save in the folder it checked. When the data folder is the one the run holds
// and the file a plain name in it, that check is one stat of the name. Otherwise the path is walked
// again.
//
// A save may find the data folder's times as the run last knew them, after its own last change of
// the folder's names. No name in it changed since, and the save takes the files it does not write
// by their held descriptors alone (ficheiros_dados). A folder's times have its file system's clock
// granularity, which docs/robustness.md names among what is left open.
//
// A path that cannot be walked (an error other than finding nothing) is neither accepted nor
// refused at start-up. It is marked, passed over by the rules after it, and its load fails where it
// would begin, as for any file that exists but cannot be read.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "dados/pasta_dados.hpp"

#include "ficheiros/bloqueio_pastas.hpp"
#include "ficheiros/caminhos.hpp"
#include "ficheiros/chamadas_sistema.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* CAMINHOS[TOTAL_FICHEIROS] = {"data/plantas.csv", "data/regas.csv",
                                                   "data/tarefas.csv"};
// Each data path is a name in the data folder.
constexpr size_t PREFIXO_DADOS = sizeof "data/" - 1;

// The data folder and the folder of each data file at the end of its links.
static_assert(1 + TOTAL_FICHEIROS <= MAX_PASTAS_BLOQUEADAS);

// How many times a start-up walks a data path again when the file it found is gone by its open.
constexpr int TENTATIVAS = 3;

// The data folder as the run holds it.
struct PastaDeDados {
    bool verificada;
    bool ilegivel;      // the start-up could not walk its path: the load fails at its first file
    int descritor;      // held and locked; -1 when no folder lies at data
    struct stat estado; // of it, with the times of its names as the run last knew them
    bool tempos_conhecidos;         // the run knows every name in it as of those times
    char texto[CAPACIDADE_CAMINHO]; // its path as reached: "data", or a link's target
};
PastaDeDados dados;

// What the last check found of one data path: its route.
struct Percurso {
    bool verificado;
    bool ilegivel;      // a step of its path could not be walked: nothing else is known of it
    bool para_carregar; // the start-up's findings, for the one load that follows it
    bool com_aberto;    // aberto is the file the start-up opened, not yet handed to the load
    Caminhada fim;      // its folder is held (bloqueio_pastas) or the data folder's
    FicheiroAberto aberto;
    char texto_pasta[CAPACIDADE_CAMINHO];
};
Percurso percursos[TOTAL_FICHEIROS];

// The walks of a check under way and the step they name, before they replace what is kept.
struct Verificacao {
    Caminhada pasta;
    Caminhada ficheiro;
    char passo[CAPACIDADE_CAMINHO];
    char texto_pasta[CAPACIDADE_CAMINHO];
};
Verificacao verificacao;

// What the save under way found at the data folder, and whether it changed the folder's names.
struct RevisaoEmCurso {
    Revisao revisao;
    struct stat visto;
    bool mudada_por_nos;
};
RevisaoEmCurso revisao_em_curso;

bool mesma_pasta(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The walk of a data path from the data folder, as its own walk reached it. Nothing there when
// there is no data folder.
FimCaminhada caminhar_ficheiro(FicheiroDados ficheiro, Caminhada* fim, char* passo) {
    if (dados.descritor < 0) {
        fim->pasta = -1;
        fim->pasta_aberta = false;
        fim->existe = false;
        fim->por_ligacoes = false;
        memcpy(fim->nome, nome_dados(ficheiro), strlen(nome_dados(ficheiro)) + 1);
        passo[0] = '\0';
        return FimCaminhada::chegou;
    }
    const Partida partida{dados.descritor, &dados.estado, dados.texto};
    return caminhar(partida, nome_dados(ficheiro), Alvo::ficheiro, fim, passo);
}

void copiar_texto_de(char* destino, const char* texto) {
    memcpy(destino, texto, strlen(texto) + 1);
}

void esquecer(Percurso* percurso) {
    if (percurso->com_aberto) {
        fechar_aberto(&percurso->aberto);
    }
    if (percurso->verificado) {
        largar_caminhada(&percurso->fim);
    }
    percurso->verificado = false;
    percurso->ilegivel = false;
    percurso->para_carregar = false;
    percurso->com_aberto = false;
    percurso->fim.pasta = -1;
}

// The folder at the end of a walk, as the locks hold it: locked now, or already held; when it
// cannot be, why, with the descriptor closed.
Bloqueio prender(Caminhada* fim) {
    if (fim->pasta < 0 || !fim->pasta_aberta) {
        return Bloqueio::tomado;
    }
    int bloqueada = -1;
    const Bloqueio bloqueio = bloquear_pasta(fim->pasta, fim->estado_pasta, &bloqueada);
    fim->pasta = bloqueio == Bloqueio::tomado ? bloqueada : -1;
    fim->pasta_aberta = false;
    return bloqueio;
}

// Two data paths that are one file would have each save of one table replace the other's,
// also when that file is yet to be created.
bool repetido(const Caminhada& este, const Percurso& outro) {
    return outro.verificado && !outro.ilegivel && mesmo_destino(este, outro.fim);
}

// The save's form of that rule: another path that could not be walked may lead here as well
// as anywhere.
bool repetido_com_outro(FicheiroDados ficheiro, const Caminhada& fim) {
    for (int outro = 0; outro < TOTAL_FICHEIROS; ++outro) {
        if (outro != ficheiro && ((percursos[outro].verificado && percursos[outro].ilegivel) ||
                                  repetido(fim, percursos[outro]))) {
            return true;
        }
    }
    return false;
}

void fixar_percurso(FicheiroDados ficheiro, const Caminhada& fim, const char* texto_pasta) {
    Percurso& percurso = percursos[ficheiro];
    if (percurso.verificado && percurso.fim.pasta_aberta) {
        largar_caminhada(&percurso.fim);
    }
    percurso.fim = fim;
    percurso.verificado = true;
    percurso.ilegivel = false;
    copiar_texto_de(percurso.texto_pasta, texto_pasta);
}

// The data folder that a walk of its path found, held from now on.
bool tomar_pasta_de_dados(Caminhada* pasta, const char* texto) {
    if (prender(pasta) != Bloqueio::tomado) {
        return false;
    }
    // The folder held already keeps the times the run knows of its names.
    if (dados.verificada && pasta->pasta == dados.descritor) {
        return true;
    }
    dados.verificada = true;
    dados.descritor = pasta->pasta;
    dados.estado = pasta->estado_pasta;
    dados.tempos_conhecidos = false;
    copiar_texto_de(dados.texto, texto);
    return true;
}

// The route to this data file checked again from the working folder, by the start-up's rules.
bool verificar_de_novo(FicheiroDados ficheiro) {
    Caminhada& pasta = verificacao.pasta;
    const Partida atual{AT_FDCWD, nullptr, ""};
    if (caminhar(atual, PASTA_DADOS, Alvo::pasta, &pasta, verificacao.passo) !=
            FimCaminhada::chegou ||
        !tomar_pasta_de_dados(&pasta, verificacao.passo)) {
        return false;
    }
    Caminhada& fim = verificacao.ficheiro;
    if (caminhar_ficheiro(ficheiro, &fim, verificacao.texto_pasta) != FimCaminhada::chegou) {
        return false;
    }
    // Nothing there yet is no refusal: the save creates the file.
    if (fim.existe && !S_ISREG(fim.estado.st_mode)) {
        largar_caminhada(&fim);
        return false;
    }
    // Known by its identity, not its name: a folder put in place of a locked one is not locked.
    if (prender(&fim) != Bloqueio::tomado || repetido_com_outro(ficheiro, fim)) {
        return false;
    }
    fixar_percurso(ficheiro, fim, verificacao.texto_pasta);
    return true;
}

// What one stat of a data file's name in the data folder found.
enum class Nome {
    aceite,   // the route may be used: nothing lies there, or a regular file of ours
    recusado, // it may not
    ligacao,  // a symbolic link lies there: the path must be walked
};

// The route of a plain name in the data folder, which this save found as the run holds it: one
// stat of the name checks it.
Nome verificar_nome(FicheiroDados ficheiro) {
    Percurso& percurso = percursos[ficheiro];
    struct stat estado {};
    const int olhado = sem_interrupcoes([&] {
        return fstatat(dados.descritor, nome_dados(ficheiro), &estado, AT_SYMLINK_NOFOLLOW);
    });
    if (olhado != 0 && !e_ausencia(errno)) {
        return Nome::recusado;
    }
    const bool existe = olhado == 0;
    if (existe && S_ISLNK(estado.st_mode)) {
        return Nome::ligacao;
    }
    if (existe && (!S_ISREG(estado.st_mode) || de_outro_utilizador(estado))) {
        return Nome::recusado;
    }
    Caminhada fim = percurso.fim;
    fim.existe = existe;
    fim.estado = estado;
    if (repetido_com_outro(ficheiro, fim)) {
        return Nome::recusado;
    }
    percurso.fim.existe = existe;
    percurso.fim.estado = estado;
    return Nome::aceite;
}

bool nome_simples(FicheiroDados ficheiro) {
    const Percurso& percurso = percursos[ficheiro];
    return dados.verificada && dados.descritor >= 0 && percurso.verificado && !percurso.ilegivel &&
           !percurso.fim.por_ligacoes && percurso.fim.pasta == dados.descritor &&
           strcmp(percurso.fim.nome, nome_dados(ficheiro)) == 0;
}

// The save's stat of the data folder's path: whether it is the folder the run holds, a folder,
// ours, and whether its names are as the run last knew them.
Revisao olhar_pasta_de_dados(struct stat* visto) {
    if (!dados.verificada || dados.descritor < 0) {
        return Revisao::outra;
    }
    if (sem_interrupcoes(
            [&] { return fstatat(AT_FDCWD, PASTA_DADOS, visto, AT_SYMLINK_NOFOLLOW); }) != 0) {
        return e_ausencia(errno) ? Revisao::outra : Revisao::falhou;
    }
    if (!S_ISDIR(visto->st_mode) || !mesma_pasta(*visto, dados.estado) ||
        de_outro_utilizador(*visto)) {
        return Revisao::outra;
    }
    const bool intacta = dados.tempos_conhecidos &&
                         mesmo_tempo(visto->st_mtim, dados.estado.st_mtim) &&
                         mesmo_tempo(visto->st_ctim, dados.estado.st_ctim);
    return intacta ? Revisao::intacta : Revisao::mudada;
}

// The start-up's form of each rule: a refusal is printed, a path that cannot be walked marked.

bool recusar_alheio(const char* passo) {
    printf("Erro: %s pertence a outro utilizador; o programa não o usa.\n", passo);
    return false;
}

bool bloquear(Caminhada* fim, const char* texto) {
    switch (prender(fim)) {
    case Bloqueio::tomado:
        return true;
    case Bloqueio::ocupado:
        puts("Erro: a pasta data já está a ser usada por outra execução do programa.");
        return false;
    case Bloqueio::impossivel:
        break;
    }
    printf("Erro: não foi possível bloquear a pasta %s.\n", texto);
    return false;
}

bool recusar_alheios() {
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        Percurso& percurso = percursos[i];
        const FimCaminhada caminhado =
            caminhar_ficheiro(static_cast<FicheiroDados>(i), &percurso.fim, percurso.texto_pasta);
        percurso.verificado = true;
        percurso.para_carregar = true;
        percurso.ilegivel = caminhado == FimCaminhada::falhou;
        if (caminhado == FimCaminhada::alheio) {
            percurso.verificado = false;
            return recusar_alheio(percurso.texto_pasta);
        }
    }
    return true;
}

// The data folder, then the folder of each data file at the end of its links: two programs
// whose data folders link into one shared folder must not both write there.
bool bloquear_pastas(Caminhada* pasta) {
    if (!bloquear(pasta, PASTA_DADOS)) {
        dados.descritor = -1;
        return false;
    }
    dados.descritor = pasta->pasta;
    for (Percurso& percurso : percursos) {
        if (!percurso.ilegivel && !bloquear(&percurso.fim, percurso.texto_pasta)) {
            return false;
        }
    }
    return true;
}

bool recusar_ficheiros_repetidos() {
    for (int i = 1; i < TOTAL_FICHEIROS; ++i) {
        for (int outro = 0; outro < i; ++outro) {
            if (!percursos[i].ilegivel && repetido(percursos[i].fim, percursos[outro])) {
                printf("Erro: %s e %s são o mesmo ficheiro.\n", CAMINHOS[outro], CAMINHOS[i]);
                return false;
            }
        }
    }
    return true;
}

// The file a start-up walk found, opened for its load. One gone or replaced by its open was
// changed under the walk, which is made again in the folder held.
void abrir_para_carregar(FicheiroDados ficheiro) {
    Percurso& percurso = percursos[ficheiro];
    for (int tentativa = 0; tentativa < TENTATIVAS; ++tentativa) {
        if (percurso.ilegivel || !percurso.fim.existe || !S_ISREG(percurso.fim.estado.st_mode)) {
            return;
        }
        const Abertura abertura = abrir_para_ler(percurso.fim.pasta, percurso.fim.nome,
                                                 percurso.fim.estado, &percurso.aberto);
        if (abertura == Abertura::aberto) {
            percurso.com_aberto = true;
            return;
        }
        if (abertura != Abertura::mudou) {
            break;
        }
        Caminhada& fim = verificacao.ficheiro;
        if (caminhar_ficheiro(ficheiro, &fim, verificacao.texto_pasta) != FimCaminhada::chegou) {
            break;
        }
        const bool mesma =
            fim.pasta >= 0 && mesma_pasta(fim.estado_pasta, percurso.fim.estado_pasta);
        largar_caminhada(&fim);
        if (!mesma) {
            break;
        }
        percurso.fim.existe = fim.existe;
        percurso.fim.estado = fim.estado;
        memcpy(percurso.fim.nome, fim.nome, strlen(fim.nome) + 1);
    }
    percurso.ilegivel = true;
}

// The start-up's findings, for the load that follows it.
Abertura entregar_ao_carregamento(Percurso* percurso, FicheiroAberto* ficheiro) {
    percurso->para_carregar = false;
    if (percurso->com_aberto) {
        *ficheiro = percurso->aberto;
        percurso->com_aberto = false;
        return Abertura::aberto;
    }
    if (percurso->ilegivel) {
        return Abertura::ilegivel;
    }
    return percurso->fim.existe ? Abertura::ilegivel : Abertura::ausente;
}

} // namespace

const char* caminho_dados(FicheiroDados ficheiro) {
    return CAMINHOS[ficheiro];
}

const char* nome_dados(FicheiroDados ficheiro) {
    return CAMINHOS[ficheiro] + PREFIXO_DADOS;
}

bool abrir_pasta_dados() {
    fechar_pasta_dados();
    Caminhada& pasta = verificacao.pasta;
    const Partida atual{AT_FDCWD, nullptr, ""};
    const FimCaminhada caminhado =
        caminhar(atual, PASTA_DADOS, Alvo::pasta, &pasta, verificacao.passo);
    if (caminhado == FimCaminhada::alheio) {
        return recusar_alheio(verificacao.passo);
    }
    // A data folder that cannot be walked stops the load at its first file; nothing past it is
    // known.
    if (caminhado == FimCaminhada::falhou) {
        dados.ilegivel = true;
        return true;
    }
    dados.verificada = true;
    dados.descritor = pasta.pasta;
    dados.estado = pasta.estado_pasta;
    copiar_texto_de(dados.texto, verificacao.passo);
    if (!recusar_alheios() || !bloquear_pastas(&pasta) || !recusar_ficheiros_repetidos()) {
        // The data folder's descriptor, unless its lock holds it now.
        largar_caminhada(&pasta);
        fechar_pasta_dados();
        return false;
    }
    for (int i = 0; i < TOTAL_FICHEIROS; ++i) {
        abrir_para_carregar(static_cast<FicheiroDados>(i));
    }
    // Every name was looked at after the folder's times were read.
    dados.tempos_conhecidos = dados.descritor >= 0;
    return true;
}

void fechar_pasta_dados() {
    for (Percurso& percurso : percursos) {
        esquecer(&percurso);
    }
    libertar_pastas();
    dados.verificada = false;
    dados.ilegivel = false;
    dados.descritor = -1;
    dados.tempos_conhecidos = false;
    revisao_em_curso = RevisaoEmCurso{};
    revisao_em_curso.revisao = Revisao::outra;
}

Abertura abrir_dados(FicheiroDados ficheiro, FicheiroAberto* aberto) {
    Percurso& percurso = percursos[ficheiro];
    if (dados.ilegivel) {
        dados.ilegivel = false;
        return Abertura::ilegivel;
    }
    if (percurso.para_carregar) {
        return entregar_ao_carregamento(&percurso, aberto);
    }
    for (int tentativa = 0; tentativa < TENTATIVAS; ++tentativa) {
        if (!verificar_de_novo(ficheiro)) {
            return Abertura::ilegivel;
        }
        dados.tempos_conhecidos = false;
        const Caminhada& fim = percurso.fim;
        if (!fim.existe || fim.pasta < 0) {
            return Abertura::ausente;
        }
        const Abertura abertura = abrir_para_ler(fim.pasta, fim.nome, fim.estado, aberto);
        if (abertura != Abertura::mudou) {
            return abertura;
        }
    }
    return Abertura::ilegivel;
}

Revisao rever_pasta_dados() {
    RevisaoEmCurso& revisao = revisao_em_curso;
    revisao = RevisaoEmCurso{};
    revisao.revisao = olhar_pasta_de_dados(&revisao.visto);
    return revisao.revisao;
}

bool basta_o_descritor(FicheiroDados ficheiro) {
    return revisao_em_curso.revisao == Revisao::intacta && nome_simples(ficheiro);
}

bool verificar_para_gravar(FicheiroDados ficheiro, Via* via) {
    const RevisaoEmCurso& revisao = revisao_em_curso;
    if (revisao.revisao == Revisao::falhou) {
        return false;
    }
    Nome nome = Nome::ligacao;
    if (revisao.revisao != Revisao::outra && nome_simples(ficheiro)) {
        nome = verificar_nome(ficheiro);
    }
    if (nome == Nome::ligacao) {
        nome = verificar_de_novo(ficheiro) ? Nome::aceite : Nome::recusado;
    }
    if (nome == Nome::recusado) {
        return false;
    }
    const Percurso& percurso = percursos[ficheiro];
    via->pasta = percurso.fim.pasta;
    via->nome = percurso.fim.nome;
    via->existe = percurso.fim.existe;
    via->estado = percurso.fim.estado;
    return true;
}

int pasta_de(FicheiroDados ficheiro) {
    const Percurso& percurso = percursos[ficheiro];
    return percurso.verificado && !percurso.ilegivel ? percurso.fim.pasta : -1;
}

const char* texto_da_pasta(FicheiroDados ficheiro) {
    const Percurso& percurso = percursos[ficheiro];
    return percurso.fim.pasta == dados.descritor || !percurso.verificado ? PASTA_DADOS
                                                                         : percurso.texto_pasta;
}

int pasta_de_dados() {
    return dados.descritor;
}

void notar_renomeado(FicheiroDados ficheiro, const struct stat* renomeado) {
    Percurso& percurso = percursos[ficheiro];
    // A file that another path is compared with is the one there now: the one it replaced is gone,
    // and its inode may be given to another file.
    percurso.fim.existe = renomeado != nullptr;
    if (renomeado != nullptr) {
        percurso.fim.estado = *renomeado;
    }
    if (percurso.fim.pasta == dados.descritor && dados.descritor >= 0) {
        revisao_em_curso.mudada_por_nos = true;
    }
}

void notar_copia() {
    revisao_em_curso.mudada_por_nos = true;
    dados.tempos_conhecidos = false;
}

bool concluir_revisao(bool completa) {
    const RevisaoEmCurso& revisao = revisao_em_curso;
    if (!completa || dados.descritor < 0) {
        dados.tempos_conhecidos = false;
        return true;
    }
    if (revisao.mudada_por_nos) {
        // A folder's times after its last change are known only once read: a change a moment
        // later may carry the same time, within the file system's clock granularity.
        struct stat estado {};
        dados.tempos_conhecidos = fstat(dados.descritor, &estado) == 0;
        if (!dados.tempos_conhecidos) {
            return false;
        }
        dados.estado.st_mtim = estado.st_mtim;
        dados.estado.st_ctim = estado.st_ctim;
    } else if (revisao.revisao == Revisao::intacta || revisao.revisao == Revisao::mudada) {
        dados.estado.st_mtim = revisao.visto.st_mtim;
        dados.estado.st_ctim = revisao.visto.st_ctim;
        dados.tempos_conhecidos = true;
    }
    return true;
}
