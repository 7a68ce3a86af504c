// leitura_ficheiros: a file read as it lies on the disk: opened in its folder without waiting on
// it, then scanned block by block in the caller's buffer.
//
// It needs the retry room (every read goes through ler_bloco or ler_bloco_em), the paths room for
// what identifies a file, and the number scan.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "ficheiros/caminhos.hpp"
#include "texto/numeros.hpp"

#include <sys/stat.h>

// A regular file open for reading.
struct FicheiroAberto {
    int descritor;
    struct stat estado;
    Identidade identidade;
};

// What opening a file to read found.
enum class Abertura {
    aberto,   // the regular file looked at, now open
    ausente,  // nothing lies there (ENOENT, or a file in a folder's place)
    mudou,    // not the file looked at any more: another one, nothing, or a link lies there now
    ilegivel, // anything else: it cannot be opened or looked at, or is not a regular file
};

// Opens to read the file nome of the open folder pasta: the regular file that a stat there just
// found (visto). It follows no symbolic link and never waits: a FIFO put in its place is not
// waited on, and a terminal never becomes the controlling one. Abertura::mudou when what it opens
// is not that file (another inode, nothing, a link). Only on Abertura::aberto is *ficheiro filled
// and a descriptor left open, for fechar_aberto.
Abertura abrir_para_ler(int pasta, const char* nome, const struct stat& visto,
                        FicheiroAberto* ficheiro);

// Closes what abrir_para_ler opened.
void fechar_aberto(FicheiroAberto* ficheiro);

// The line on which the byte at offset ate of the open file stands, when the byte at offset desde
// stands on line linha. It adds the line feeds between the two to linha, in 64 bits, so that a
// file of more than 2^31 lines is counted right. From offset 0 on line 1, it is the 1-based line of
// that byte. A read that fails ends the count where it stands.
long long contar_linha(int descritor, long long desde, long long linha, long long ate);

// A file read block by block into the caller's buffer, so that a file of any size is scanned in
// bounded memory; or bytes in memory, scanned alike. A block is refilled only once every byte of
// it has been taken, so a value that straddles two blocks is read as if the file were one piece.
// While the file fits in the buffer, it lies there whole, from its first byte after any
// byte-order mark.
//
// A UTF-8 byte-order mark (EF BB BF) at the very start is passed over: it is no part of the text.
// Anywhere else, or cut short, its bytes are read as they lie.
class LeitorBlocos {
  public:
    LeitorBlocos() = default;

    // Reads the open file from its current offset, with this buffer, up to tamanho bytes from
    // there: the size the file had when it was opened. What another program appends meanwhile is
    // no part of this reading, which ends there as at the end of the file. A buffer of fewer than
    // three bytes cannot hold the mark: it reads one as it lies.
    LeitorBlocos(int descritor, char* bloco, int capacidade, long long tamanho);

    // Scans tamanho bytes in memory, as if they were a whole file.
    LeitorBlocos(const char* bytes, int tamanho);

    // The next byte of the file, or EOF at its end or on a read error (then falhou()).
    int tomar();

    // Gives back the byte that tomar() returned last; nothing after EOF.
    void devolver(int c);

    // Passes over white space. False when the file ends first.
    bool saltar_espacos();

    // Reads into destino the bytes before the next byte fim, at most largura of them, and
    // terminates them; fim itself stays to be taken. False when no byte was read, or one of them
    // was a NUL: a text cut at it would lose the rest without a word.
    bool ler_texto(char fim, char* destino, int largura);

    // The number scan (ler_numero_de) on the file.
    Leitura ler_numero(int* valor);

    // The offset in the file of the next byte to take.
    long long posicao() const;

    // When the file, read to its end, lies whole in the buffer: its size after any mark, those
    // bytes being the buffer's first ones. -1 when it does not.
    int tamanho_inteiro() const;

    // Whether a read of the file failed, which ended it early.
    bool falhou() const;

  private:
    bool encher();
    bool encher_inicio();
    int tomar_de_bloco_novo();

    int descritor_ = -1; // -1 for bytes in memory
    char* bloco_ = nullptr;
    int capacidade_ = 0;
    int atual_ = 0;         // the next byte to take
    int fim_ = 0;           // the bytes of the file in bloco_
    long long inicio_ = 0;  // the offset in the file of bloco_[0]
    long long restam_ = 0;  // the bytes still to read before the size it had is reached
    int marca_ = 0;         // the bytes of the mark passed over at the start: 0 or 3
    bool terminado_ = true; // the end of the file was met
    bool erro_ = false;     // a read failed: taken as the end of the file
};
