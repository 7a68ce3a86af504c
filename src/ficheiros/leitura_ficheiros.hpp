// leitura_ficheiros: files read as they lie: a regular file opened in its folder without waiting
// on it, only the one a look just found there, with what identifies it; whether a path still
// names a file last seen; a file scanned block by block (LeitorBlocos); reads that wait out
// interruptions; the line on which a byte of a file stands.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "ficheiros/caminhos.hpp"
#include "texto/numeros.hpp"

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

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

// Opens to read the file nome of the open folder pasta, the regular file that a look there just
// found (visto), without following a link and without waiting: a FIFO put in its place is never
// waited on, and a terminal never becomes the controlling one. Abertura::mudou when what it opens
// is not that file (another inode, nothing, a link). Only on Abertura::aberto is *ficheiro filled
// and a descriptor left open, for fechar_aberto.
Abertura abrir_para_ler(int pasta, const char* nome, const struct stat& visto,
                        FicheiroAberto* ficheiro);

// Closes what abrir_para_ler opened.
void fechar_aberto(FicheiroAberto* ficheiro);

// What lies at a path now, against the file last seen there.
enum class Presenca {
    ausente,  // nothing (ENOENT, or a file in a folder's place)
    o_mesmo,  // the file of that identity, unchanged
    outro,    // another file, or that one changed
    ilegivel, // it cannot be looked at: whether a file lies there is unknown
};

// Looks at caminho, links followed, against visto (null: no file was seen there). Unless
// Presenca::ausente or Presenca::ilegivel, *estado describes what lies there.
Presenca olhar_caminho(const char* caminho, const Identidade* visto, struct stat* estado);

// fstat of an open file: 0, or -1 with errno.
int olhar_aberto(int descritor, struct stat* estado);

// read and pread, an interrupted call made again. What the call returns: the bytes read, 0 at
// the end of the file, -1 on failure (errno says why). Once a signal that ends the session has
// stopped the start-up, no read is made: -1, with EINTR, so that a load or a copy under way stops
// at its next block.
ssize_t ler_bloco(int descritor, char* bloco, size_t tamanho);
ssize_t ler_bloco_em(int descritor, char* bloco, size_t tamanho, off_t deslocamento);

// The line on which the byte at offset ate of the open file stands, when the byte at offset desde
// stands on line linha: linha plus the line feeds between them, in 64 bits, so that a file of more
// than 2^31 lines is counted right (from offset 0 on line 1, the 1-based line of that byte). A
// read that fails ends the count where it stands.
long long contar_linha(int descritor, long long desde, long long linha, long long ate);

// A file read block by block into the caller's buffer, so that a file of any size is scanned in
// bounded memory; or bytes in memory, scanned alike. A block is refilled only once every byte of
// it has been taken, so a value that straddles two blocks is read as if the file were one piece.
// A UTF-8 byte-order mark (EF BB BF) at the very start is passed over, as no part of the text;
// anywhere else, or cut short, its bytes are read as they lie. While the file fits in the buffer,
// it lies there whole, from its first byte after any such mark. Its state is this module's alone:
// the functions below are the only way to it.
struct LeitorBlocos {
  private:
    friend struct DentroDoLeitor;
    int descritor = -1; // -1 for bytes in memory
    char* bloco = nullptr;
    int capacidade = 0;
    int posicao = 0;       // the next byte to take
    int fim = 0;           // the bytes of the file in bloco
    long long inicio = 0;  // the offset in the file of bloco[0]
    long long restam = 0;  // the bytes still to read before the size it had is reached
    int marca = 0;         // the bytes of the mark passed over at the start: 0 or 3
    bool terminado = true; // the end of the file was met
    bool erro = false;     // a read failed: taken as the end of the file
};

// Starts the reading of an open file from its current offset, with this buffer, up to tamanho
// bytes from there (the size it had when it was opened): what another program appends meanwhile is
// no part of this reading, which ends there as at the end of the file. A buffer of fewer than three
// bytes cannot hold the mark: it reads one as it lies.
LeitorBlocos abrir_leitor(int descritor, char* bloco, int capacidade, long long tamanho);

// Starts the scan of tamanho bytes in memory, as if they were a whole file.
LeitorBlocos abrir_leitor_bytes(const char* bytes, int tamanho);

// The next byte of the file, or EOF at its end or on a read error (then leitura_falhou).
int tomar_byte(LeitorBlocos* leitor);

// Passes over white space. False when the file ends first.
bool saltar_espacos(LeitorBlocos* leitor);

// Reads into destino the bytes before the next byte fim, at most largura of them, and terminates
// them; fim itself stays to be taken. False when no byte was read, or one of them was a NUL: a
// text cut at it would lose the rest without a word.
bool ler_texto(LeitorBlocos* leitor, char fim, char* destino, int largura);

// The number scan (ler_numero_de) on the file.
Leitura ler_numero(LeitorBlocos* leitor, int* valor);

// The offset in the file of the next byte to take.
long long posicao_no_ficheiro(const LeitorBlocos* leitor);

// When the file, read to its end, lies whole in the buffer: its size after any mark, those bytes
// being the buffer's first ones. -1 when it does not.
int tamanho_inteiro_no_bloco(const LeitorBlocos* leitor);

// Whether a read of the file failed, which ended it early.
bool leitura_falhou(const LeitorBlocos* leitor);
