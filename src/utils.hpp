// utils: the day clock, dates written DD/MM/AAAA, the readers of the user's answers, and the
// rules and scans that the console and the data files share.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>

// The current day as a day number (01/01/2026 is day 0). Always 100.
int obter_data_atual();

// 1 when the text is a 10-byte date DD/MM/AAAA with day 1-31, month 1-12 and year 2026-2100;
// 0 otherwise. The day is not held against the length of its month.
int validar_data(const char* texto);

// The day number of a date DD/MM/AAAA, in a calendar of 365-day years with a 28-day February.
// A text that does not yield three numbers gives 0; a month past December counts as the whole
// year; a result beyond the 32-bit range is saturated.
int data_para_timestamp(const char* texto);

// What one integer scan found.
enum class Leitura {
    numero,     // a number was read and stored
    sem_numero, // no number: the text cannot begin one, or it leaves the 32-bit range
    fim,        // the input ended before any digit
};

// The one rule for white space, at the console and in the data files: blank, and tab, line feed,
// vertical tab, form feed and carriage return, which follow one another from '\t' to '\r'.
inline bool e_espaco(int c) {
    return c == ' ' || static_cast<unsigned>(c - '\t') <= static_cast<unsigned>('\r' - '\t');
}

// Whether a data file can carry this text: a field must not be empty, and a comma would end it.
bool texto_gravavel(const char* texto);

// Copies texto into destino, cut to capacidade - 1 bytes, and terminates it.
void copiar_texto(char* destino, size_t capacidade, const char* texto);

// The widest number an int field prints, "-2147483648", and the room juntar_inteiro asks for
// at its destination, whatever it writes.
constexpr int LARGURA_INTEIRO = 11;
constexpr int ESPACO_JUNTAR_INTEIRO = 20;

// Writes valor in plain decimal at destino, which has room for ESPACO_JUNTAR_INTEIRO bytes.
// Returns the end of what was written; nothing is terminated. Inline, like juntar_texto: a
// listing's fixed words then cost a few stores each.
inline char* juntar_inteiro(char* destino, long long valor) {
    return std::to_chars(destino, destino + ESPACO_JUNTAR_INTEIRO, valor).ptr;
}

// Copies the bytes of the terminated texto, without the terminator, to destino. Returns the end.
inline char* juntar_texto(char* destino, const char* texto) {
    return std::copy_n(texto, strlen(texto), destino);
}

// Writes the bytes from inicio up to fim to standard output, as a printf of them would.
void escrever_saida(const char* inicio, const char* fim);

// A file read block by block into the caller's buffer, so that a file of any size is scanned in
// bounded memory. A block is refilled only once every byte of it has been taken, so a value that
// straddles two blocks is read as if the file were one piece. While the file fits in the buffer,
// it lies there whole, from its first byte. The fields are this module's to change; callers read
// erro only.
struct LeitorBlocos {
    int descritor;
    char* bloco;
    int capacidade;
    int posicao;      // the next byte to take
    int fim;          // the bytes of the file in bloco
    long long inicio; // the offset in the file of bloco[0]
    bool terminado;   // the end of the file was met
    bool erro;        // a read failed: taken as the end of the file
};

// Starts the reading of an open file from its current offset, with this buffer.
LeitorBlocos abrir_leitor(int descritor, char* bloco, int capacidade);

// The next byte of the file, or EOF at its end or on a read error (then leitor->erro is set).
int tomar_byte(LeitorBlocos* leitor);

// Passes over white space. False when the file ends first.
bool saltar_espacos(LeitorBlocos* leitor);

// Reads into destino the bytes before the next byte fim, at most largura of them, and terminates
// them; fim itself stays to be taken. False when no byte was read, or one of them was a NUL: a
// text cut at it would lose the rest without a word.
bool ler_texto(LeitorBlocos* leitor, char fim, char* destino, int largura);

// The offset in the file of the next byte to take.
long long posicao_no_ficheiro(const LeitorBlocos* leitor);

// When the file, read to its end, lies whole in the buffer from its first byte: its size, its
// bytes being bloco[0] onwards. -1 when it does not.
int tamanho_inteiro_no_bloco(const LeitorBlocos* leitor);

// The "%d" scan on standard input: skips white space, reads an optional sign and digits, and
// leaves unread the first byte that cannot continue the number. *valor is set only on
// Leitura::numero. A number outside the 32-bit range consumes all its digits and gives
// Leitura::sem_numero. Leitura::fim also when a signal that ends the session stops the input.
Leitura ler_numero_da_entrada(int* valor);

// The same scan on a file read in blocks.
Leitura ler_numero(LeitorBlocos* leitor, int* valor);

// Writes the prompt as it stands, scans one number from standard input and discards the rest of
// the line. Returns the number, or 0 when none was read.
int ler_inteiro(const char* prompt);

// Writes the prompt as it stands and reads one line of standard input into buffer: at most
// capacidade - 1 bytes, without the newline; the rest of a longer line stays unread. Returns 1,
// or 0 when the input ended (or failed, or a signal that ends the session stopped it) before one
// byte could be read, or a read failed within the line: buffer is then empty.
int ler_string(const char* prompt, char* buffer, int capacidade);

// Discards standard input up to and including the next newline, or up to its end.
void limpar_buffer();

// Whether standard input stopped at a read error rather than at its end.
bool entrada_com_erro();
