# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""The reference run of a session of the sweep of every call (varrimento_chamadas), and what is
read from it: each call the program made, with what the call is for; the points, one call at one
occurrence and one fault; and the kind of run that each point must give.

Python standard library only; the sessions and their feeding are sessoes_alimentadas's.
"""

import dataclasses
import os
import re
import shutil
import sys

sys.dont_write_bytecode = True
import erros_chamadas as tabela
import juizo_recarga as juizo
import rastro_strace as rastros
from sessoes_alimentadas import executar, linhas_de, preparar, varias_respostas

CHAMADAS_MEMORIA = {"brk", "mmap", "munmap", "mprotect", "madvise", "getrandom"}
CHAMADAS_ATRIBUTOS = {"listxattr", "llistxattr", "flistxattr", "getxattr", "lgetxattr",
                      "fgetxattr"}
CHAMADAS_OLHAR = {"newfstatat", "fstat", "statx", "readlink", "readlinkat", "openat", "open",
                  "access", "faccessat", "read", "pread64"}


@dataclasses.dataclass
class Chamada:
    """One call of the reference run and what it is for."""
    indice: int
    nome: str
    vez: int  # its occurrence among the run's calls of that name, as inject counts
    texto: str  # the call as strace wrote it, cut short
    caminho: str  # the file it works on, relative to the working folder when inside it
    lidas: int  # lines of input taken before it
    saida: int  # bytes written to standard output before it
    papel: str  # biblioteca, arranque, operacao, entrada, aguarda, janela, saida, stdio,
    # memoria, so_leitura, fim
    por_caminho: bool  # a look up of a path (not of a descriptor alone)
    destino: str = None  # where a rename puts its file, as caminho gives a path
    operacao: int = None  # the index of the message of the save or copy it belongs to
    substitui: bool = False  # it looks at a file that its save replaces
    apos_espera: bool = False  # a read of an answer that a wait (poll) saw come
    meia_linha: int = None  # the input line (0-based) of several answers whose first alone a
    # signal here lets be taken: the read of that line, or a prompt written between its answers


@dataclasses.dataclass
class Referencia:
    chamadas: list
    saida: bytes
    mensagens: list  # (start, text) of each save's or copy's message
    inicio_main: int  # index of the program's first own call
    tratados: dict  # signal -> index of the call that set its handler
    inicio_dialogo: int  # index of the first call after the start-up (the first menu's output)
    leituras: list  # indices of the reads of standard input


def _caminho(chamada, raiz):
    argumentos = chamada.argumentos
    try:
        if chamada.nome in ("openat", "newfstatat", "readlinkat", "unlinkat", "renameat",
                            "renameat2", "faccessat", "statx"):
            base = rastros.descritor(argumentos[0]).caminho or raiz
            passado = rastros.cadeia(argumentos[1]).decode(errors="replace")
            caminho = os.path.normpath(os.path.join(base, passado)) if passado else base
        elif argumentos and argumentos[0].startswith('"'):
            caminho = os.path.normpath(os.path.join(
                raiz, rastros.cadeia(argumentos[0]).decode(errors="replace")))
        elif argumentos:
            caminho = rastros.descritor(argumentos[0]).caminho
        else:
            caminho = None
    except rastros.Ilegivel:
        return None
    return _relativo(caminho, raiz)


def _relativo(caminho, raiz):
    if caminho and (caminho == raiz or caminho.startswith(raiz + "/")):
        return os.path.relpath(caminho, raiz)
    return caminho


def _destino(chamada, raiz):
    """Where a rename puts its file (relative to raiz when inside it); None for any other call."""
    argumentos = chamada.argumentos
    try:
        if chamada.nome in ("renameat", "renameat2"):
            base = rastros.descritor(argumentos[2]).caminho or raiz
            passado = rastros.cadeia(argumentos[3]).decode(errors="replace")
        elif chamada.nome == "rename":
            base, passado = raiz, rastros.cadeia(argumentos[1]).decode(errors="replace")
        else:
            return None
    except rastros.Ilegivel:
        return None
    return _relativo(os.path.normpath(os.path.join(base, passado)), raiz)


def _por_caminho(chamada):
    """Whether the call looks a path up: a readlink or an access, or a stat of a name (relative to
    the working folder or to a folder's descriptor), not the fstat of a descriptor alone."""
    if chamada.nome in ("readlink", "readlinkat", "access", "faccessat", "faccessat2"):
        return True
    if chamada.nome not in ("newfstatat", "statx"):
        return False
    try:
        return rastros.cadeia(chamada.argumentos[1]) != b""
    except rastros.Ilegivel:
        return True


def leituras_possiveis(lida):
    """Whether a poll waits on standard input."""
    return bool(re.search(r"fd=0[<,]", ", ".join(lida.argumentos))) or lida.nome in (
        "pselect6", "select")


def tomadas(chamada, falha):
    """The lines of input a run has taken when this fault meets this call: a signal at the read of
    an answer that a wait saw come lets that answer be taken."""
    return chamada.lidas + (1 if falha.startswith("SIG") and chamada.apos_espera else 0)


def legivel(linha):
    """A line of the trace with its hex strings decoded, cut short, for a report."""
    texto = re.sub(r"((?:\\x[0-9a-f]{2})+)", lambda m: repr(rastros.bytes_de(m.group(1)).decode(
        errors="replace"))[1:-1], linha.rstrip("\n"))
    return texto if len(texto) <= 200 else texto[:200] + "..."


def referencia(programa, cenario):
    pasta = preparar(cenario)
    try:
        rastro = os.path.join(pasta, "..", os.path.basename(pasta) + ".rastro")
        r = executar(programa, pasta, cenario, linhas_de(cenario),
                     ["-y", "-xx", "-s", "65536", "-o", rastro])
        if r.estado != 0:
            raise juizo.Falha("the reference run ended with %d" % r.estado)
        with open(rastro) as f:
            linhas = f.readlines()
        os.unlink(rastro)
        chamadas, saida, vezes, lidas = [], b"", {}, 0
        inicio_main, tratados, leituras, abertos = None, {}, [], {}
        for linha in linhas:
            lida = rastros.chamada(linha)
            if lida is None:
                continue
            nome = lida.nome
            vezes[nome] = vezes.get(nome, 0) + 1
            indice = len(chamadas)
            caminho = _caminho(lida, pasta)
            fd = None
            if lida.argumentos and re.match(r"^\d+<", lida.argumentos[0]):
                fd = rastros.descritor(lida.argumentos[0]).numero
            # The program's first own call sets what SIGPIPE, SIGXFSZ or the session's end
            # signals do; a sanitizer's run-time sets its own handlers before.
            if (nome in ("rt_sigaction", "rt_sigprocmask") and inicio_main is None
                    and re.search(r"\b(SIG)?(PIPE|XFSZ|HUP|INT|TERM)\b", lida.argumentos[0] + " " +
                                  (lida.argumentos[1] if len(lida.argumentos) > 1 else ""))):
                inicio_main = indice
            if nome == "rt_sigaction":
                m = re.match(r"(SIG\w+), \{sa_handler=(\w+)", ", ".join(lida.argumentos))
                if m and m.group(2) not in ("SIG_DFL", "SIG_IGN"):
                    tratados.setdefault(m.group(1), indice)
            if nome == "openat" and re.match(r"^\d+", lida.retorno):
                abertos[int(lida.retorno.split("<")[0])] = "O_RDONLY" in lida.argumentos[2]
            if inicio_main is None:
                papel = "biblioteca"
            elif fd == 0 and nome == "read":
                papel = "entrada"
            elif nome in ("poll", "ppoll", "pselect6", "select"):
                # A wait on standard input, or a window that lets pending signals through.
                papel = "aguarda" if leituras_possiveis(lida) else "janela"
            elif fd == 1 and nome in ("write", "writev"):
                papel = "saida"
            elif fd in (0, 1, 2):
                papel = "stdio"
            elif nome in CHAMADAS_MEMORIA:
                papel = "memoria"
            elif nome == "close" and abertos.get(fd):
                papel = "so_leitura"
            elif not leituras:
                papel = "arranque"
            else:
                papel = "operacao"
            chamadas.append(Chamada(indice, nome, vezes[nome], legivel(linha), caminho,
                                    lidas, len(saida), papel, _por_caminho(lida),
                                    _destino(lida, pasta)))
            if papel == "entrada":
                chamadas[-1].apos_espera = _depois_de_espera(chamadas)
                leituras.append(indice)
                if not lida.retorno.startswith("0") and not lida.retorno.startswith("-"):
                    if chamadas[-1].apos_espera and varias_respostas(
                            rastros.cadeia(lida.argumentos[1]).decode(errors="replace")):
                        chamadas[-1].meia_linha = lidas
                    lidas += 1
            elif papel == "saida" and len(chamadas) > 1 and chamadas[-2].meia_linha is not None:
                # The prompt of the line's next answer, written before that answer is read.
                chamadas[-1].meia_linha = chamadas[-2].meia_linha
            if papel == "saida":
                saida += rastros.cadeia(lida.argumentos[1])
    finally:
        shutil.rmtree(pasta)
    if r.saida != saida:
        raise juizo.Falha("the trace's standard output is not the run's")
    mensagens = [(m.start(), m.group(0).decode()) for m in
                 re.finditer(juizo.MENSAGENS.pattern.encode(), saida)]
    # A call belongs to the save or copy whose message comes next, printed before the next wait.
    esperas = [(c.indice, c.saida) for c in chamadas if c.papel in ("entrada", "aguarda")]
    for c in chamadas:
        if c.papel not in ("arranque", "operacao"):
            continue
        seguinte = next((p for i, p in esperas if i > c.indice), len(saida) + 1)
        for i, (inicio, _) in enumerate(mensagens):
            if c.saida <= inicio < seguinte:
                c.operacao = i
                break
        else:
            if c.papel == "operacao":
                c.papel = "fim"
    # Before the menu, a copy's calls begin at its first name; what comes before is the start-up.
    # It ends with the sync of its folder, after the copy is put in place (by a rename, or a hard
    # link and the removal of the temporary name); the load's calls follow.
    copiando = copiado = sincronizado = False
    for c in chamadas:
        if c.papel != "arranque":
            continue
        if sincronizado:
            copiando = copiado = sincronizado = False
        copiando = copiando or bool(c.caminho and ".bak" in c.caminho)
        sincronizado = copiado and c.nome in ("fsync", "fdatasync")
        copiado = copiado or (copiando and (c.nome.startswith("rename") or c.nome == "linkat"))
        if not copiando:
            c.operacao = None
    # The files each save replaces: the targets of its renames.
    substituidos = {}
    for c in chamadas:
        if c.destino and c.operacao is not None:
            substituidos.setdefault(c.operacao, set()).update(
                {c.destino, caminho_dos_dados(cenario, c.destino)})
    for c in chamadas:
        if c.operacao is not None and c.caminho:
            c.substitui = bool({c.caminho, caminho_dos_dados(cenario, c.caminho)} - {None}
                               & substituidos.get(c.operacao, set()))
    return Referencia(chamadas, saida, mensagens, inicio_main or 0, tratados,
                      _inicio_dialogo(chamadas, saida), leituras)


def _depois_de_espera(chamadas):
    """Whether the last call, a read of standard input, follows a wait (poll) that saw its bytes
    come: the signal mask's changes around that wait lie between the two."""
    for anterior in reversed(chamadas[:-1]):
        if anterior.nome != "rt_sigprocmask":
            return anterior.papel == "aguarda"
    return False


def _inicio_dialogo(chamadas, saida):
    """The index of the first call of the dialogue: the write that carries the first byte of the
    first menu, which the program puts in its output only once the start-up is over. The
    start-up's calls, its own writes of a full buffer among them, all come before it."""
    menu = saida.find(b"\n========== HORTIVANTE")
    escritas = [c for c in chamadas if c.papel == "saida"]
    for escrita, seguinte in zip(escritas, escritas[1:] + [None]):
        if (seguinte.saida if seguinte else len(saida)) > menu:
            return escrita.indice
    return len(chamadas)


@dataclasses.dataclass(frozen=True)
class Ponto:
    cenario: str
    nome: str
    vez: int
    falha: str  # an error's name or a signal's

    def __str__(self):
        return "%s:%s:%d:%s" % (self.cenario, self.nome, self.vez, self.falha)

    def injecao(self):
        if self.falha.startswith("SIG"):
            return "inject=%s:signal=%s:when=%d" % (self.nome, self.falha, self.vez)
        return "inject=%s:error=%s:when=%d" % (self.nome, tabela.nome_strace(self.falha),
                                                self.vez)


def pontos_de(nome_cenario, ref):
    """Every point of the session; raises Falha for a call with no row in the table."""
    sem_linha = sorted({c.nome for c in ref.chamadas
                        if c.nome not in tabela.ERROS and c.nome not in tabela.FORA})
    if sem_linha:
        raise juizo.Falha("calls with no row in erros_chamadas.py (read their manual pages): %s"
                          % ", ".join(sem_linha))
    pontos = []
    for c in ref.chamadas:
        if c.nome in tabela.FORA:
            continue
        for falha in tabela.ERROS[c.nome] + tabela.SINAIS:
            pontos.append(Ponto(nome_cenario, c.nome, c.vez, falha))
    return pontos


def chamada_de(ref, ponto):
    return next(c for c in ref.chamadas if c.nome == ponto.nome and c.vez == ponto.vez)


def caminho_dos_dados(cenario, caminho):
    """The data path ("data/regas.csv") that caminho is, or leads to, or None."""
    if caminho in ("data/" + n for n in juizo.FICHEIROS):
        return caminho
    for nome, alvo in cenario["ligacoes"].items():
        if caminho == os.path.normpath(os.path.join(os.path.dirname(nome), alvo)):
            return nome
    return None


def tipo_de(cenario, ref, chamada, falha):
    """What a run must do when this call meets this fault (see varrimento_chamadas's
    text)."""
    if falha.startswith("SIG"):
        if chamada.indice < ref.tratados.get(falha, ref.inicio_main):
            return "morte_inicial"
        if chamada.indice < ref.inicio_dialogo:
            return "sinal_arranque"
        return "sinal"
    if chamada.papel == "biblioteca":
        return "biblioteca"
    if chamada.nome == "flock" and falha == "EAGAIN":
        return "ocupada"
    if chamada.papel == "arranque" and falha == "ELOOP" and _abre_o_visto(chamada):
        return "espera"  # a link where the file just looked at was: its way is walked again
    if _abre_pasta(chamada) and falha == "EACCES":
        return "so_caminho"
    if falha in ("EINTR", "EAGAIN") and chamada.papel != "memoria":
        return "espera"
    if chamada.papel in ("memoria", "stdio"):
        return "biblioteca"
    if chamada.papel in ("entrada", "saida"):
        return chamada.papel
    if chamada.papel == "aguarda":
        return "entrada"
    if chamada.papel in ("so_leitura", "janela", "fim"):
        return "livre"
    if chamada.nome == "fchown" and falha == "EPERM":
        return "livre"
    if falha == "ENOTSUP" and chamada.nome in CHAMADAS_ATRIBUTOS | {"fremovexattr",
                                                                     "removexattr"}:
        return "livre"
    if chamada.papel == "arranque":
        return "arranque"
    return "gravacao" if chamada.operacao is not None else "livre"


def _abre_pasta(chamada):
    """Whether the call opens a folder for reading: a step of a walk, the folder at its end, or
    the working folder for its sync."""
    return (chamada.nome in ("openat", "open") and "O_DIRECTORY" in chamada.texto
            and "O_PATH" not in chamada.texto)


def _abre_o_visto(chamada):
    """Whether the call opens, without following a link, the file that a look has just found: a
    data file opened for its load."""
    return (chamada.nome == "openat" and "O_NOFOLLOW" in chamada.texto
            and not any(o in chamada.texto for o in ("O_DIRECTORY", "O_PATH", "O_CREAT")))

