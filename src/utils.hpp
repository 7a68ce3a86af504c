// utils: the shared utilities: the day clock, dates written DD/MM/AAAA, the readers of the user's
// answers.
//
// It needs the standard streams (consola/fluxos_padrao) and the number scan (texto/numeros).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include "texto/numeros.hpp"

#include <cstdio>

// The current day as a day number (01/01/2026 is day 0). Always 100.
int obter_data_atual();

// 1 when the text is a 10-byte date DD/MM/AAAA with day 1-31, month 1-12 and year 2026-2100;
// 0 otherwise. The day is not held against the length of its month. Of the design's interface
// only: the menu takes a planting date as typed, unchecked.
int validar_data(const char* texto);

// The day number of a date DD/MM/AAAA, in a calendar of 365-day years with a 28-day February.
// A text that does not yield three numbers gives 0; a month past December counts as the whole
// year; a result beyond the 32-bit range is saturated. Of the design's interface only: no part of
// the program calls it.
int data_para_timestamp(const char* texto);

// The "%d" scan (ler_numero_de) on standard input: what it leaves unread stays unread.
// Leitura::fim also when a signal that ends the session, or a failed read, stops the input before
// the number ends: only the true end of the input completes a number typed so far.
Leitura ler_numero_da_entrada(int* valor);

// Writes the prompt as it stands, scans one number from standard input and discards the rest of
// the line. Returns the number, or 0 when none was read. Of the design's interface only: the menu
// scans its numbers with ler_numero, to tell no number from the end of the input.
int ler_inteiro(const char* prompt);

// Writes the prompt as it stands and reads one line of standard input into buffer: at most
// capacidade - 1 bytes, without the newline; the rest of a longer line stays unread. Returns 1,
// or 0 when the input ended (or failed, or a signal that ends the session stopped it) before one
// byte could be read, or a failed read or such a signal stopped it within the line: buffer is
// then empty.
int ler_string(const char* prompt, char* buffer, int capacidade);

// Discards standard input up to and including the next newline, or up to its end.
void limpar_buffer();

// Whether standard input stopped at a read error rather than at its end.
bool entrada_com_erro();
