// leitura_ficheiros: a file read as it lies on the disk: opened in its folder without waiting on
// it, then scanned block by block in the caller's buffer.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/leitura_ficheiros.hpp"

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

// The block in which contar_linha reads: static, so that no call frame holds it.
char bloco_linhas[BLOCO_LINHAS];

} // namespace

Abertura abrir_para_ler(int pasta, const char* nome, const struct stat& visto,
                        FicheiroAberto* ficheiro) {
    const int descritor = sem_pausas([=] {
        return openat(pasta, nome, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (descritor < 0) {
        // A link there now answers ELOOP: the file changed since the look, as when nothing is
        // there.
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

LeitorBlocos::LeitorBlocos(int descritor, char* bloco, int capacidade, long long tamanho)
    : descritor_(descritor), bloco_(bloco), capacidade_(capacidade), restam_(tamanho),
      terminado_(tamanho <= 0) {}

// Bytes that begin with the mark are scanned from the byte after it. The bytes are never written
// through bloco_: a reader that has met its end reads no block.
LeitorBlocos::LeitorBlocos(const char* bytes, int tamanho) {
    marca_ = comeca_pela_marca(bytes, tamanho) ? TAMANHO_MARCA : 0;
    bloco_ = const_cast<char*>(bytes + marca_);
    capacidade_ = tamanho - marca_;
    fim_ = capacidade_;
    inicio_ = marca_;
}

// Reads more of the file once every byte of the block has been taken. False at its end or when
// the read failed.
bool LeitorBlocos::encher() {
    // While there is room the file is kept whole; once the buffer is full, blocks replace it.
    if (fim_ == capacidade_) {
        inicio_ += fim_;
        atual_ = 0;
        fim_ = 0;
    }
    const long long espaco = capacidade_ - fim_;
    const ssize_t lidos = restam_ == 0 ? 0
                                       : ler_bloco(descritor_, bloco_ + fim_,
                                                   static_cast<size_t>(std::min(espaco, restam_)));
    if (lidos <= 0) {
        terminado_ = true;
        erro_ = lidos < 0;
        return false;
    }
    fim_ += static_cast<int>(lidos);
    restam_ -= lidos;
    return true;
}

// The first bytes of the file, a mark before them passed over: the block then holds the file from
// the byte after the mark, and the offsets stay the file's. A read that ends inside what may yet be
// the mark is followed by another, as far as the buffer holds. False when no byte follows.
bool LeitorBlocos::encher_inicio() {
    bool lido = encher();
    while (lido && fim_ < capacidade_ && inicio_da_marca(bloco_, fim_)) {
        lido = encher();
    }
    if (!comeca_pela_marca(bloco_, fim_)) {
        return fim_ > 0;
    }
    fim_ -= TAMANHO_MARCA;
    memmove(bloco_, bloco_ + TAMANHO_MARCA, static_cast<size_t>(fim_));
    inicio_ = TAMANHO_MARCA;
    marca_ = TAMANHO_MARCA;
    return fim_ > 0 || encher();
}

// Called once every byte of the block has been taken.
int LeitorBlocos::tomar_de_bloco_novo() {
    if (terminado_) {
        return EOF;
    }
    const bool primeiro = inicio_ == 0 && fim_ == 0;
    if (!(primeiro ? encher_inicio() : encher())) {
        return EOF;
    }
    return static_cast<unsigned char>(bloco_[atual_++]);
}

int LeitorBlocos::tomar() {
    if (atual_ < fim_) {
        return static_cast<unsigned char>(bloco_[atual_++]);
    }
    return tomar_de_bloco_novo();
}

void LeitorBlocos::devolver(int c) {
    if (c != EOF) {
        --atual_;
    }
}

bool LeitorBlocos::saltar_espacos() {
    int c = tomar();
    while (e_espaco(c)) {
        c = tomar();
    }
    devolver(c);
    return c != EOF;
}

bool LeitorBlocos::ler_texto(char fim, char* destino, int largura) {
    // Most texts lie whole in the block, where one search finds their end; only one that a refill
    // would cut is read byte by byte.
    const int disponiveis = fim_ - atual_;
    if (disponiveis >= largura || terminado_) {
        const char* const inicio = bloco_ + atual_;
        const size_t janela = static_cast<size_t>(std::min(disponiveis, largura));
        const void* const ate = memchr(inicio, fim, janela);
        const size_t tamanho =
            ate != nullptr ? static_cast<size_t>(static_cast<const char*>(ate) - inicio) : janela;
        memcpy(destino, inicio, tamanho);
        destino[tamanho] = '\0';
        atual_ += static_cast<int>(tamanho);
        return tamanho > 0 && memchr(inicio, '\0', tamanho) == nullptr;
    }
    int lidos = 0;
    while (lidos < largura) {
        const int c = tomar();
        if (c == '\0') {
            destino[lidos] = '\0';
            return false;
        }
        if (c == EOF || c == fim) {
            devolver(c);
            break;
        }
        destino[lidos++] = static_cast<char>(c);
    }
    destino[lidos] = '\0';
    return lidos > 0;
}

Leitura LeitorBlocos::ler_numero(int* valor) {
    return ler_numero_de(this, valor);
}

long long LeitorBlocos::posicao() const {
    return inicio_ + atual_;
}

int LeitorBlocos::tamanho_inteiro() const {
    return terminado_ && !erro_ && inicio_ == marca_ ? fim_ : -1;
}

bool LeitorBlocos::falhou() const {
    return erro_;
}
