// Test support: strace run around a command, and its trace read back.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "rastro_strace.hpp"

#include "apoio.hpp"

#include <cctype>
#include <stdexcept>

namespace apoio {

namespace {

// How the trace must be written for the reader, as rastro_strace.py has it: descriptors with
// their paths, strings in hex, and long enough for any save's write.
const char* const OPCOES_DE_LEITURA[] = {"-y", "-xx", "-s", "1048576"};

// The cast keeps std::isalnum within its domain: a negative char, as a byte above 127 can be,
// would be undefined behaviour.
bool e_palavra(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// strace writes its hex digits in lower case.
bool e_digito_hexa(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The bytes of "\xHH\xHH...", or nothing when hexa is not that.
std::optional<std::string> bytes_de(const std::string& hexa) {
    // Each byte takes four characters, so any other length is refused here, and the reads at i + 2
    // and i + 3 below stay inside the text. An empty text passes and gives empty bytes, not
    // nothing.
    if (hexa.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t i = 0; i < hexa.size(); i += 4) {
        // Both digits are checked before std::stoi sees them, so it has no cause to throw: "\x41"
        // passes and gives 0x41, the letter A.
        if (hexa.compare(i, 2, "\\x") != 0 || !e_digito_hexa(hexa[i + 2]) ||
            !e_digito_hexa(hexa[i + 3])) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(std::stoi(hexa.substr(i + 2, 2), nullptr, 16)));
    }
    return bytes;
}

// Splits at every ", " with no regard for brackets, so a structure printed as "{a, b}" comes out
// as two parts. There is always at least one part: an empty text gives one empty string.
std::vector<std::string> dividir(const std::string& texto) {
    std::vector<std::string> partes;
    size_t inicio = 0;
    for (size_t virgula = texto.find(", "); virgula != std::string::npos;
         virgula = texto.find(", ", inicio)) {
        partes.push_back(texto.substr(inicio, virgula - inicio));
        inicio = virgula + 2;
    }
    partes.push_back(texto.substr(inicio));
    return partes;
}

} // namespace

std::vector<std::string> sob_strace(const std::vector<std::string>& opcoes,
                                    const std::string& rastro) {
    std::vector<std::string> comando = {"strace", "-f",  "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0",
                                        "-o",     rastro};
    // The reading options go ahead of the caller's, and the list ends with the caller's so that
    // the command can follow. The -o above keeps the trace out of the command's own error output.
    comando.insert(comando.end(), std::begin(OPCOES_DE_LEITURA), std::end(OPCOES_DE_LEITURA));
    comando.insert(comando.end(), opcoes.begin(), opcoes.end());
    return comando;
}

// "[PID ]name(arguments) = result": the name a word, the arguments up to the last ")" that one
// or more blanks and "= " follow (short calls have their results aligned).
std::optional<Chamada> ler_chamada(const std::string& linha) {
    size_t nome = 0;
    while (nome < linha.size() && std::isdigit(static_cast<unsigned char>(linha[nome])) != 0) {
        ++nome;
    }
    // With -f a line may start with a process number, as in "1234 close(3) = 0". Digits not
    // followed by a blank are no such prefix, and the line is refused.
    if (nome > 0) {
        if (nome == linha.size() || linha[nome] != ' ') {
            return std::nullopt;
        }
        // If only blanks follow, this is npos; the loop below then does not run, abre equals nome,
        // and the line is refused.
        nome = linha.find_first_not_of(' ', nome);
    }
    size_t abre = nome;
    while (abre < linha.size() && e_palavra(linha[abre])) {
        ++abre;
    }
    if (abre == nome || abre == linha.size() || linha[abre] != '(') {
        return std::nullopt;
    }
    // Goes from right to left, so a "= " among the arguments is reached only after those nearer
    // the end. Stopping at abre also keeps igual - 1 from wrapping below zero.
    for (size_t igual = linha.rfind("= "); igual != std::string::npos && igual > abre;
         igual = linha.rfind("= ", igual - 1)) {
        // The last character before the blanks must be ")", with at least one blank between: in
        // "close(3)   = 0" fecha falls on the ")" and the result is "0". A "= " inside the
        // result's own text fails this and the search moves left.
        const size_t fecha = linha.find_last_not_of(' ', igual - 1);
        if (fecha != std::string::npos && fecha + 1 < igual && fecha > abre &&
            linha[fecha] == ')') {
            // A call without arguments, "getpid() = 7", gets one empty argument rather than an
            // empty list.
            return Chamada{linha.substr(nome, abre - nome),
                           dividir(linha.substr(abre + 1, fecha - abre - 1)),
                           linha.substr(igual + 2)};
        }
    }
    return std::nullopt;
}

std::vector<Chamada> ler_rastro(const std::string& caminho) {
    std::vector<Chamada> chamadas;
    const std::string rastro = ler_ficheiro(caminho);
    size_t inicio = 0;
    while (inicio < rastro.size()) {
        // A last line without a newline ends at the end of the text: npos is the largest size_t,
        // so std::min picks rastro.size().
        const size_t fim = std::min(rastro.find('\n', inicio), rastro.size());
        if (std::optional<Chamada> chamada = ler_chamada(rastro.substr(inicio, fim - inicio))) {
            chamadas.push_back(std::move(*chamada));
        }
        inicio = fim + 1;
    }
    return chamadas;
}

std::vector<std::string> injectadas(const std::string& caminho) {
    std::vector<std::string> nomes;
    for (const Chamada& chamada : ler_rastro(caminho)) {
        // strace puts this mark at the very end of the result, so the suffix alone tells an
        // injected answer from the kernel's.
        if (termina_com(chamada.retorno, " (INJECTED)")) {
            nomes.push_back(chamada.nome);
        }
    }
    return nomes;
}

std::string cadeia(const std::string& argumento) {
    // The length check keeps a lone quote from serving as both ends. A string cut short ends in
    // dots after its quote, so it fails here and reaches the throw.
    if (argumento.size() >= 2 && argumento.front() == '"' && argumento.back() == '"') {
        if (std::optional<std::string> bytes =
                bytes_de(argumento.substr(1, argumento.size() - 2))) {
            return *bytes;
        }
    }
    throw std::runtime_error("unexpected or cut string in the trace: " + argumento.substr(0, 60));
}

Descritor descritor(const std::string& argumento) {
    const size_t abre = argumento.find('<');
    const std::string numero = argumento.substr(0, abre);
    // One leading minus is allowed, so a result of "-1" reads as a number, while "-" alone does
    // not. "-1 ENOENT (...)" is refused for the text after the number.
    const bool numerico =
        !numero.empty() &&
        numero.find_first_not_of("0123456789", numero[0] == '-' ? 1 : 0) == std::string::npos &&
        numero != "-";
    if (numerico || numero == "AT_FDCWD") {
        if (abre == std::string::npos) {
            return Descritor{numero, ""};
        }
        if (argumento.back() == '>') {
            // For "3<\x2f>", abre is 1 and the length 7, so the four characters from position 2
            // are decoded to "/". The final ">" checked above lies after abre, so the length
            // cannot wrap.
            if (std::optional<std::string> caminho =
                    bytes_de(argumento.substr(abre + 1, argumento.size() - abre - 2))) {
                return Descritor{numero, *caminho};
            }
        }
    }
    throw std::runtime_error("unexpected descriptor in the trace: " + argumento.substr(0, 60));
}

std::string relativo_a(const std::string& caminho, const std::string& pasta) {
    if (caminho == pasta) {
        return ".";
    }
    // The added slash keeps "/tmp/ab" from passing as a path inside "/tmp/a".
    return caminho.rfind(pasta + "/", 0) == 0 ? caminho.substr(pasta.size() + 1) : caminho;
}

Execucao ProgramaNoExemplo::executar_com_falha(const std::string& entrada,
                                               const std::vector<std::string>& opcoes) const {
    return executar(entrada, {}, sob_strace(opcoes));
}

std::string caminho_em(const std::string& pasta_argumento, const std::string& nome_argumento,
                       const std::string& pasta) {
    const std::string base = descritor(pasta_argumento).caminho;
    const std::string nome = cadeia(nome_argumento);
    // A descriptor shown without a path counts as pasta itself, which gives "./nome". With pasta
    // "/tmp/t", the folder "/tmp/t/data" and the name "a.csv" give "data/a.csv".
    return relativo_a(base.empty() ? pasta : base, pasta) + "/" + nome;
}

} // namespace apoio
