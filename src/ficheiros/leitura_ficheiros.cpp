// leitura_ficheiros: files read as they lie: a regular file opened in its folder without waiting
// on it, only the one a look just found there, with what identifies it; whether a path still
// names a file last seen; a file scanned block by block (LeitorBlocos); reads that wait out
// interruptions; the line on which a byte of a file stands.
//
// Every read of a data file, a copy's included, goes through ler_bloco or ler_bloco_em, so that
// an interruption is waited out alike everywhere, and a start-up that a signal stopped reads no
// further block anywhere.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/leitura_ficheiros.hpp"

#include "consola/sinais_sessao.hpp"
#include "ficheiros/chamadas_sistema.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int BLOCO_LINHAS = 4096;

// The UTF-8 byte-order mark, which a spreadsheet puts before the text of a file it saves as
// "CSV UTF-8". It is no data: at the start of a file it is passed over.
constexpr char MARCA_UTF8[] = {'\xEF', '\xBB', '\xBF'};
constexpr int TAMANHO_MARCA = sizeof MARCA_UTF8;

bool comeca_pela_marca(const char* bytes, int tamanho) {
    return tamanho >= TAMANHO_MARCA && memcmp(bytes, MARCA_UTF8, TAMANHO_MARCA) == 0;
}

// Whether these few bytes may still turn out to be the mark, once more of the file is read.
bool inicio_da_marca(const char* bytes, int tamanho) {
    return tamanho < TAMANHO_MARCA && memcmp(bytes, MARCA_UTF8, static_cast<size_t>(tamanho)) == 0;
}

// Whether a signal has stopped the start-up: then a read is not made, and fails as interrupted.
bool arranque_parado() {
    if (!arranque_interrompido()) {
        return false;
    }
    errno = EINTR;
    return true;
}

// The block in which contar_linha reads: static, so that no call frame holds it.
char bloco_linhas[BLOCO_LINHAS];

// A file read in blocks, scanned through a copy of its position that the compiler can keep in
// registers; the scan writes the position back (devolver_posicao) once it is done.
struct FonteBlocos {
    LeitorBlocos* leitor;
    const char* atual;
    const char* fim;
};

} // namespace

// The reader's own state, reached from this file only.
struct DentroDoLeitor {
    static LeitorBlocos abrir(int descritor, char* bloco, int capacidade, int fim,
                              long long restam) {
        LeitorBlocos leitor;
        leitor.descritor = descritor;
        leitor.bloco = bloco;
        leitor.capacidade = capacidade;
        leitor.posicao = 0;
        leitor.fim = fim;
        leitor.inicio = 0;
        leitor.restam = restam;
        leitor.marca = 0;
        leitor.terminado = restam <= 0;
        leitor.erro = false;
        return leitor;
    }

    // Bytes in memory that begin with the mark are scanned from the byte after it.
    static LeitorBlocos abrir_bytes(const char* bytes, int tamanho) {
        const int marca = comeca_pela_marca(bytes, tamanho) ? TAMANHO_MARCA : 0;
        // Never written through: a reader that has met its end reads no block.
        LeitorBlocos leitor =
            abrir(-1, const_cast<char*>(bytes + marca), tamanho - marca, tamanho - marca, 0);
        leitor.inicio = marca;
        leitor.marca = marca;
        return leitor;
    }

    // Reads more of the file once every byte of the block has been taken. False at its end or
    // when the read failed.
    static bool encher(LeitorBlocos* leitor) {
        // While there is room the file is kept whole; once the buffer is full, blocks replace it.
        if (leitor->fim == leitor->capacidade) {
            leitor->inicio += leitor->fim;
            leitor->posicao = 0;
            leitor->fim = 0;
        }
        const long long espaco = leitor->capacidade - leitor->fim;
        const ssize_t lidos =
            leitor->restam == 0 ? 0
                                : ler_bloco(leitor->descritor, leitor->bloco + leitor->fim,
                                            static_cast<size_t>(std::min(espaco, leitor->restam)));
        if (lidos <= 0) {
            leitor->terminado = true;
            leitor->erro = lidos < 0;
            return false;
        }
        leitor->fim += static_cast<int>(lidos);
        leitor->restam -= lidos;
        return true;
    }

    // The first bytes of the file, a mark before them passed over: the block then holds the file
    // from the byte after the mark, and the offsets stay the file's. A read that ends inside what
    // may yet be the mark is followed by another, as far as the buffer holds. False when no byte
    // follows.
    static bool encher_inicio(LeitorBlocos* leitor) {
        bool lido = encher(leitor);
        while (lido && leitor->fim < leitor->capacidade &&
               inicio_da_marca(leitor->bloco, leitor->fim)) {
            lido = encher(leitor);
        }
        if (!comeca_pela_marca(leitor->bloco, leitor->fim)) {
            return leitor->fim > 0;
        }
        leitor->fim -= TAMANHO_MARCA;
        memmove(leitor->bloco, leitor->bloco + TAMANHO_MARCA, static_cast<size_t>(leitor->fim));
        leitor->inicio = TAMANHO_MARCA;
        leitor->marca = TAMANHO_MARCA;
        return leitor->fim > 0 || encher(leitor);
    }

    // Reads the next block. Called when every byte of the block has been taken.
    static int ler_bloco_novo(LeitorBlocos* leitor) {
        if (leitor->terminado) {
            return EOF;
        }
        const bool primeiro = leitor->inicio == 0 && leitor->fim == 0;
        if (!(primeiro ? encher_inicio(leitor) : encher(leitor))) {
            return EOF;
        }
        return static_cast<unsigned char>(leitor->bloco[leitor->posicao++]);
    }

    static FonteBlocos abrir_fonte(LeitorBlocos* leitor) {
        return FonteBlocos{leitor, leitor->bloco + leitor->posicao, leitor->bloco + leitor->fim};
    }

    static void devolver_posicao(const FonteBlocos& fonte) {
        fonte.leitor->posicao = static_cast<int>(fonte.atual - fonte.leitor->bloco);
    }

    // Out of line, so that the byte taken from the block stays a compare and a load.
    [[gnu::noinline]] static int tomar_de_bloco_novo(FonteBlocos* fonte) {
        devolver_posicao(*fonte);
        const int c = ler_bloco_novo(fonte->leitor);
        *fonte = abrir_fonte(fonte->leitor);
        return c;
    }

    static bool ler_texto(LeitorBlocos* leitor, char fim, char* destino, int largura);

    static long long posicao(const LeitorBlocos* leitor) {
        return leitor->inicio + leitor->posicao;
    }

    static int tamanho_inteiro(const LeitorBlocos* leitor) {
        return leitor->terminado && !leitor->erro && leitor->inicio == leitor->marca ? leitor->fim
                                                                                     : -1;
    }

    static bool falhou(const LeitorBlocos* leitor) {
        return leitor->erro;
    }
};

namespace {

int tomar(FonteBlocos* fonte) {
    if (fonte->atual < fonte->fim) {
        return static_cast<unsigned char>(*fonte->atual++);
    }
    return DentroDoLeitor::tomar_de_bloco_novo(fonte);
}

void devolver(FonteBlocos* fonte, int c) {
    if (c != EOF) {
        --fonte->atual;
    }
}

} // namespace

bool DentroDoLeitor::ler_texto(LeitorBlocos* leitor, char fim, char* destino, int largura) {
    // Most texts lie whole in the block, where the library's searches are much faster than a
    // loop over the bytes; only one that a refill would cut is read byte by byte.
    const int disponiveis = leitor->fim - leitor->posicao;
    if (disponiveis >= largura || leitor->terminado) {
        const char* const inicio = leitor->bloco + leitor->posicao;
        const size_t janela = static_cast<size_t>(disponiveis < largura ? disponiveis : largura);
        const void* const ate = memchr(inicio, fim, janela);
        const size_t tamanho =
            ate != nullptr ? static_cast<size_t>(static_cast<const char*>(ate) - inicio) : janela;
        memcpy(destino, inicio, tamanho);
        destino[tamanho] = '\0';
        leitor->posicao += static_cast<int>(tamanho);
        return tamanho > 0 && memchr(inicio, '\0', tamanho) == nullptr;
    }
    FonteBlocos fonte = abrir_fonte(leitor);
    int lidos = 0;
    bool sem_nulos = true;
    while (lidos < largura) {
        const int c = tomar(&fonte);
        if (c == EOF) {
            break;
        }
        if (c == fim) {
            devolver(&fonte, c);
            break;
        }
        if (c == '\0') {
            sem_nulos = false;
            break;
        }
        destino[lidos++] = static_cast<char>(c);
    }
    devolver_posicao(fonte);
    destino[lidos] = '\0';
    return sem_nulos && lidos > 0;
}

Abertura abrir_para_ler(int pasta, const char* nome, const struct stat& visto,
                        FicheiroAberto* ficheiro) {
    const int descritor = sem_pausas([=] {
        return openat(pasta, nome, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (descritor < 0) {
        // A link there now answers ELOOP: the way changed since the look, as when nothing is there.
        return e_ausencia(errno) || errno == ELOOP ? Abertura::mudou : Abertura::ilegivel;
    }
    if (fstat(descritor, &ficheiro->estado) != 0) {
        close(descritor);
        return Abertura::ilegivel;
    }
    if (ficheiro->estado.st_dev != visto.st_dev || ficheiro->estado.st_ino != visto.st_ino) {
        close(descritor);
        return Abertura::mudou;
    }
    if (!S_ISREG(ficheiro->estado.st_mode)) {
        close(descritor);
        return Abertura::ilegivel;
    }
    ficheiro->descritor = descritor;
    ficheiro->identidade = identidade_de(ficheiro->estado);
    return Abertura::aberto;
}

void fechar_aberto(FicheiroAberto* ficheiro) {
    close(ficheiro->descritor);
    ficheiro->descritor = -1;
}

Presenca olhar_caminho(const char* caminho, const Identidade* visto, struct stat* estado) {
    if (sem_interrupcoes([&] { return stat(caminho, estado); }) != 0) {
        return e_ausencia(errno) ? Presenca::ausente : Presenca::ilegivel;
    }
    return visto != nullptr && identidades_iguais(identidade_de(*estado), *visto) != 0
               ? Presenca::o_mesmo
               : Presenca::outro;
}

int olhar_aberto(int descritor, struct stat* estado) {
    return fstat(descritor, estado);
}

ssize_t ler_bloco(int descritor, char* bloco, size_t tamanho) {
    if (arranque_parado()) {
        return -1;
    }
    return sem_pausas([=] { return read(descritor, bloco, tamanho); });
}

ssize_t ler_bloco_em(int descritor, char* bloco, size_t tamanho, off_t deslocamento) {
    if (arranque_parado()) {
        return -1;
    }
    return sem_pausas([=] { return pread(descritor, bloco, tamanho, deslocamento); });
}

long long contar_linha(int descritor, long long desde, long long linha, long long ate) {
    off_t lido = desde;
    while (lido < ate) {
        const long long falta = ate - lido;
        const size_t pedido =
            falta < BLOCO_LINHAS ? static_cast<size_t>(falta) : sizeof bloco_linhas;
        const ssize_t obtidos = ler_bloco_em(descritor, bloco_linhas, pedido, lido);
        if (obtidos <= 0) {
            break;
        }
        linha += std::count(bloco_linhas, bloco_linhas + obtidos, '\n');
        lido += obtidos;
    }
    return linha;
}

LeitorBlocos abrir_leitor(int descritor, char* bloco, int capacidade, long long tamanho) {
    return DentroDoLeitor::abrir(descritor, bloco, capacidade, 0, tamanho);
}

LeitorBlocos abrir_leitor_bytes(const char* bytes, int tamanho) {
    return DentroDoLeitor::abrir_bytes(bytes, tamanho);
}

int tomar_byte(LeitorBlocos* leitor) {
    FonteBlocos fonte = DentroDoLeitor::abrir_fonte(leitor);
    const int c = tomar(&fonte);
    DentroDoLeitor::devolver_posicao(fonte);
    return c;
}

bool saltar_espacos(LeitorBlocos* leitor) {
    FonteBlocos fonte = DentroDoLeitor::abrir_fonte(leitor);
    int c = tomar(&fonte);
    while (e_espaco(c)) {
        c = tomar(&fonte);
    }
    devolver(&fonte, c);
    DentroDoLeitor::devolver_posicao(fonte);
    return c != EOF;
}

bool ler_texto(LeitorBlocos* leitor, char fim, char* destino, int largura) {
    return DentroDoLeitor::ler_texto(leitor, fim, destino, largura);
}

Leitura ler_numero(LeitorBlocos* leitor, int* valor) {
    FonteBlocos fonte = DentroDoLeitor::abrir_fonte(leitor);
    const Leitura leitura = ler_numero_de(&fonte, valor);
    DentroDoLeitor::devolver_posicao(fonte);
    return leitura;
}

long long posicao_no_ficheiro(const LeitorBlocos* leitor) {
    return DentroDoLeitor::posicao(leitor);
}

int tamanho_inteiro_no_bloco(const LeitorBlocos* leitor) {
    return DentroDoLeitor::tamanho_inteiro(leitor);
}

bool leitura_falhou(const LeitorBlocos* leitor) {
    return DentroDoLeitor::falhou(leitor);
}
