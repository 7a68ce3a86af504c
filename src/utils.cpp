// utils: the day clock, dates written DD/MM/AAAA, the readers of the user's answers, and the
// rules and scans that the console and the data files share.
//
// Every read of standard input goes through the one buffer of entrada_padrao, so that what one
// read leaves unread (a newline, the rest of a long line, a second number) is where the next one
// begins. The number scan is one algorithm over three sources: standard input, a terminated
// text, and a file read in blocks.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "utils.hpp"

#include "entrada_padrao.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int DIA_ATUAL = 100;
constexpr int ANO_BASE = 2026;
constexpr int ANO_MAXIMO = 2100;
constexpr int DIAS_POR_ANO = 365;
constexpr int COMPRIMENTO_DATA = 10;
constexpr int MESES_POR_ANO = 12;
constexpr int DIAS_DO_MES[MESES_POR_ANO] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int DIA_MAXIMO = 31;

// The scan's sources. Each has tomar (the next byte, or EOF) and devolver (give back the byte
// last taken, or nothing after EOF).
struct FonteEntrada {};

struct FonteTexto {
    const char* texto;
};

int tomar(FonteEntrada* /*fonte*/) {
    return tomar_da_entrada();
}

void devolver(FonteEntrada* /*fonte*/, int c) {
    devolver_a_entrada(c);
}

int tomar(FonteTexto* fonte) {
    if (*fonte->texto == '\0') {
        return EOF;
    }
    return static_cast<unsigned char>(*fonte->texto++);
}

void devolver(FonteTexto* fonte, int c) {
    if (c != EOF) {
        --fonte->texto;
    }
}

// Reads the next block. Called when every byte of the block has been taken.
int ler_bloco_novo(LeitorBlocos* leitor) {
    if (leitor->terminado) {
        return EOF;
    }
    // While there is room the file is kept whole; once the buffer is full, blocks replace it.
    if (leitor->fim == leitor->capacidade) {
        leitor->inicio += leitor->fim;
        leitor->posicao = 0;
        leitor->fim = 0;
    }
    ssize_t lidos = 0;
    do {
        lidos = read(leitor->descritor, leitor->bloco + leitor->fim,
                     static_cast<size_t>(leitor->capacidade - leitor->fim));
    } while (lidos < 0 && errno == EINTR);
    if (lidos <= 0) {
        leitor->terminado = true;
        leitor->erro = lidos < 0;
        return EOF;
    }
    leitor->fim += static_cast<int>(lidos);
    return static_cast<unsigned char>(leitor->bloco[leitor->posicao++]);
}

// A file read in blocks, scanned through a copy of its position that the compiler can keep in
// registers; the scan writes the position back (devolver_posicao) once it is done.
struct FonteBlocos {
    LeitorBlocos* leitor;
    const char* atual;
    const char* fim;
};

FonteBlocos abrir_fonte(LeitorBlocos* leitor) {
    return FonteBlocos{leitor, leitor->bloco + leitor->posicao, leitor->bloco + leitor->fim};
}

void devolver_posicao(const FonteBlocos& fonte) {
    fonte.leitor->posicao = static_cast<int>(fonte.atual - fonte.leitor->bloco);
}

// Out of line, so that the byte taken from the block stays a compare and a load.
[[gnu::noinline]] int tomar_de_bloco_novo(FonteBlocos* fonte) {
    devolver_posicao(*fonte);
    const int c = ler_bloco_novo(fonte->leitor);
    *fonte = abrir_fonte(fonte->leitor);
    return c;
}

int tomar(FonteBlocos* fonte) {
    if (fonte->atual < fonte->fim) {
        return static_cast<unsigned char>(*fonte->atual++);
    }
    return tomar_de_bloco_novo(fonte);
}

void devolver(FonteBlocos* fonte, int c) {
    if (c != EOF) {
        --fonte->atual;
    }
}

// Every read of standard input begins here. A prompt has no newline: it must be on the screen
// before the program waits for the answer.
void preparar_leitura() {
    fflush(stdout);
}

bool e_digito(int c) {
    return c >= '0' && c <= '9';
}

// The "%d" conversion: like scanf, a sign not followed by a digit is consumed.
template <typename Fonte> Leitura ler_numero_de(Fonte* fonte, int* valor) {
    int c = tomar(fonte);
    while (e_espaco(c)) {
        c = tomar(fonte);
    }
    bool negativo = false;
    if (c == '+' || c == '-') {
        negativo = c == '-';
        c = tomar(fonte);
    }
    if (c == EOF) {
        return Leitura::fim;
    }
    if (!e_digito(c)) {
        devolver(fonte, c);
        return Leitura::sem_numero;
    }
    constexpr long long LIMITE = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    while (e_digito(c)) {
        if (magnitude <= LIMITE) {
            magnitude = magnitude * 10 + (c - '0');
        }
        c = tomar(fonte);
    }
    devolver(fonte, c);
    const long long numero = negativo ? -magnitude : magnitude;
    if (numero > INT_MAX || numero < INT_MIN) {
        return Leitura::sem_numero;
    }
    *valor = static_cast<int>(numero);
    return Leitura::numero;
}

// The pattern "%d/%d/%d": returns how many of day, month and year it yielded, in that order.
int ler_campos_data(const char* texto, int* dia, int* mes, int* ano) {
    FonteTexto fonte{texto};
    if (ler_numero_de(&fonte, dia) != Leitura::numero) {
        return 0;
    }
    if (tomar(&fonte) != '/' || ler_numero_de(&fonte, mes) != Leitura::numero) {
        return 1;
    }
    if (tomar(&fonte) != '/' || ler_numero_de(&fonte, ano) != Leitura::numero) {
        return 2;
    }
    return 3;
}

int saturar(long long valor) {
    if (valor > INT_MAX) {
        return INT_MAX;
    }
    if (valor < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(valor);
}

} // namespace

bool texto_gravavel(const char* texto) {
    return texto[0] != '\0' && strchr(texto, ',') == nullptr;
}

void copiar_texto(char* destino, size_t capacidade, const char* texto) {
    const size_t tamanho = strnlen(texto, capacidade - 1);
    memcpy(destino, texto, tamanho);
    destino[tamanho] = '\0';
}

void escrever_saida(const char* inicio, const char* fim) {
    fwrite(inicio, 1, static_cast<size_t>(fim - inicio), stdout);
}

LeitorBlocos abrir_leitor(int descritor, char* bloco, int capacidade) {
    return LeitorBlocos{descritor, bloco, capacidade, 0, 0, 0, false, false};
}

int tomar_byte(LeitorBlocos* leitor) {
    FonteBlocos fonte = abrir_fonte(leitor);
    const int c = tomar(&fonte);
    devolver_posicao(fonte);
    return c;
}

bool saltar_espacos(LeitorBlocos* leitor) {
    FonteBlocos fonte = abrir_fonte(leitor);
    int c = tomar(&fonte);
    while (e_espaco(c)) {
        c = tomar(&fonte);
    }
    devolver(&fonte, c);
    devolver_posicao(fonte);
    return c != EOF;
}

bool ler_texto(LeitorBlocos* leitor, char fim, char* destino, int largura) {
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

long long posicao_no_ficheiro(const LeitorBlocos* leitor) {
    return leitor->inicio + leitor->posicao;
}

int tamanho_inteiro_no_bloco(const LeitorBlocos* leitor) {
    return leitor->terminado && !leitor->erro && leitor->inicio == 0 ? leitor->fim : -1;
}

int obter_data_atual() {
    return DIA_ATUAL;
}

int validar_data(const char* texto) {
    if (strnlen(texto, COMPRIMENTO_DATA + 1) != COMPRIMENTO_DATA) {
        return 0;
    }
    int dia = 0;
    int mes = 0;
    int ano = 0;
    if (ler_campos_data(texto, &dia, &mes, &ano) != 3) {
        return 0;
    }
    if (dia < 1 || dia > DIA_MAXIMO) {
        return 0;
    }
    if (mes < 1 || mes > MESES_POR_ANO) {
        return 0;
    }
    if (ano < ANO_BASE || ano > ANO_MAXIMO) {
        return 0;
    }
    return 1;
}

int data_para_timestamp(const char* texto) {
    int dia = 0;
    int mes = 0;
    int ano = 0;
    if (ler_campos_data(texto, &dia, &mes, &ano) != 3) {
        return 0;
    }
    long long total = 0;
    if (ano > ANO_BASE) {
        total += (static_cast<long long>(ano) - ANO_BASE) * DIAS_POR_ANO;
    }
    for (int m = 1; m < mes && m <= MESES_POR_ANO; ++m) {
        total += DIAS_DO_MES[m - 1];
    }
    total += static_cast<long long>(dia) - 1;
    return saturar(total);
}

Leitura ler_numero_da_entrada(int* valor) {
    preparar_leitura();
    FonteEntrada fonte;
    return ler_numero_de(&fonte, valor);
}

Leitura ler_numero(LeitorBlocos* leitor, int* valor) {
    FonteBlocos fonte = abrir_fonte(leitor);
    const Leitura leitura = ler_numero_de(&fonte, valor);
    devolver_posicao(fonte);
    return leitura;
}

int ler_inteiro(const char* prompt) {
    fputs(prompt, stdout);
    int valor = 0;
    if (ler_numero_da_entrada(&valor) != Leitura::numero) {
        valor = 0;
    }
    limpar_buffer();
    return valor;
}

int ler_string(const char* prompt, char* buffer, int capacidade) {
    fputs(prompt, stdout);
    preparar_leitura();
    if (capacidade < 1) {
        return 1;
    }
    if (capacidade == 1) {
        buffer[0] = '\0';
        return 1;
    }
    const int lidos = ler_linha_da_entrada(buffer, capacidade - 1);
    // As fgets: a line that a failed read cuts short is no answer; one that the end cuts is.
    const bool cortada = lidos > 0 && lidos < capacidade - 1 && buffer[lidos - 1] != '\n';
    if (lidos == 0 || (cortada && como_parou_entrada() == FimEntrada::erro)) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[lidos] = '\0';
    buffer[strcspn(buffer, "\n")] = '\0';
    return 1;
}

void limpar_buffer() {
    preparar_leitura();
    descartar_linha_da_entrada();
}

bool entrada_com_erro() {
    return como_parou_entrada() == FimEntrada::erro;
}
