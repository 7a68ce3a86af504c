#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Kills the program, or makes a system call fail, at every system call it makes on its data files.

Usage: tests/varrimento_falhas.py [--completo | --amostra N] [--semente S] [--so-chamadas] PROGRAM
       tests/varrimento_falhas.py --ponto POINT... PROGRAM

A reference run of each scenario of juizo_recarga under strace lists every openat, write, fsync,
fdatasync, close, rename and unlink on the data folder and on the folder of a linked data file
(the data files, their temporary files, the copies and the folders themselves), and the operation
each belongs to: the copy of a file made while loading, or a save, told apart by the message that
each prints. Then:

- kill sweep: for every one of those calls in turn, the same run is killed by SIGKILL at exactly
  that call, and the folder is judged as juizo_recarga judges a reload: exactly one state of the
  session, never a mix or a torn file, at least the last save confirmed before the kill, every
  copy whole, every link kept.
- error sweep: every call of a save or a copy on a temporary file, a rename or a folder sync fails
  (ENOSPC and EIO on write and fsync, EIO on close, EXDEV and EACCES on rename, EACCES on open),
  from that occurrence on. The operation of that call must print the message naming its file
  and not the success line; a failed copy must end the program with status 1 before the menu,
  having saved nothing; a failed option 8 must end with status 1 and say so; no temporary file may
  remain; and the folder must pass the same judgement, with at least the last save confirmed.

Then the sweep of every call (varrimento_chamadas): every system call of two sessions, at every
occurrence, failed with each error its manual page gives it (erros_chamadas), and each of
SIGHUP, SIGINT and SIGTERM delivered at it, each run judged by what the call is for. By default a
sample of AMOSTRA points drawn from the seed (the same points on every run); --completo runs every
point; --ponto runs the points named as the report prints them (SESSION:CALL:OCCURRENCE:FAULT),
alone, to reproduce one. --so-chamadas leaves out the kill and error sweeps above.

Needs strace. Prints how many kill, error and call points were tried, what the sweep of every
call covered, and each bad run with the command that reproduces it; exits 1 on any. It also
fails a session whose reference run it read too little of: each file that the session's saves
replace (counted from its states) must show as a rename on a watched folder, and give two kill
points and the error points of its temporary file's open and its rename at least, or a reader
that recognised nothing would try nothing and find nothing bad.
"""

import argparse
import dataclasses
import os
import re
import shutil
import sys

# The modules beside this one are imported without leaving compiled copies in the source tree.
sys.dont_write_bytecode = True
import rastro_strace as rastros
import juizo_recarga as juizo
import varrimento_chamadas as chamadas_todas

# The sample of the sweep of every call that CI runs: on two cores, under a minute for the plain
# build and about a minute and a half for the sanitizer build.
AMOSTRA = 2000
SEMENTE = 20261225

CHAMADAS = ["openat", "write", "fsync", "fdatasync", "close", "rename", "renameat", "renameat2",
            "unlink", "unlinkat"]
ERROS = {
    "write": ["ENOSPC", "EIO"],
    "fsync": ["ENOSPC", "EIO"],
    "fdatasync": ["ENOSPC", "EIO"],
    "close": ["EIO"],
    "rename": ["EXDEV", "EACCES"],
    "renameat": ["EXDEV", "EACCES"],
    "renameat2": ["EXDEV", "EACCES"],
    "openat": ["EACCES"],
}
SAIDA_FALHADA = "Erro: os dados não foram guardados. A sair...\n"
MENSAGENS = re.compile(juizo.MENSAGENS.pattern.encode())
COPIA = re.compile(r"(?:.*/)?(\w+\.csv)\.bak(?:\.\d+)?\.tmp(?:\.\d+)?")
TEMPORARIO = re.compile(r"(?:.*/)?(\w+\.csv)\.tmp(?:\.\d+)?")


class Falha(juizo.Falha):
    pass


@dataclasses.dataclass(frozen=True)
class Operacao:
    """What prints one message: the copy of a data file made while loading (tipo "copia",
    ficheiro its name), or the n-th save (tipo "gravacao", numero n)."""
    tipo: str
    ficheiro: str = None
    numero: int = None


@dataclasses.dataclass
class ChamadaVigiada:
    """A call of the reference run on a watched folder or a file in it."""
    nome: str
    vez: int  # its occurrence among the run's calls of that name, as strace counts for inject
    caminho: str  # relative to the working directory
    filtro: str  # the path argument as the program passed it; None for a call on a descriptor
    saida: int  # how many bytes the run had written to standard output before it
    bloqueio: bool  # the close of the lock on data/, held for the whole run
    operacao: Operacao = None  # the copy or save it belongs to, once known


@dataclasses.dataclass
class Referencia:
    """The reference run: its watched calls in order, its operations in order, and the message
    each operation printed."""
    chamadas: list
    operacoes: list
    mensagens: list


@dataclasses.dataclass(frozen=True)
class Alvo:
    """What a failure of a call breaks: tipo "copia" for a copy's temporary file, "temporario"
    or "renomear" for a save's, each with the data file's name; "pasta" with the folder."""
    tipo: str
    nome: str


def operacao_da_mensagem(mensagem, gravacoes):
    texto = mensagem.decode(errors="replace")
    if texto.startswith("Aviso: cópia") or texto.startswith("Erro ao criar a cópia"):
        return Operacao("copia", ficheiro=os.path.basename(texto.split()[-1]).split(".bak")[0])
    return Operacao("gravacao", numero=gravacoes + 1)


def caminho_da_chamada(nome, argumentos, raiz):
    """The path a call works on, relative to the working directory ("data",
    "sincronizada/plantas.csv.tmp"), and the path argument as the program passed it (None for a
    call on a descriptor)."""
    if nome in ("unlink", "rename"):
        passado = rastros.cadeia(argumentos[0]).decode()
        return os.path.relpath(os.path.normpath(os.path.join(raiz, passado)), raiz), passado
    if nome in ("unlinkat", "renameat", "renameat2", "openat"):
        base = rastros.descritor(argumentos[0]).caminho or raiz
        passado = rastros.cadeia(argumentos[1]).decode()
        caminho = os.path.normpath(os.path.join(base, passado))
        return os.path.relpath(caminho, raiz), passado
    caminho = rastros.descritor(argumentos[0]).caminho
    if caminho is None or not caminho.startswith(raiz + "/"):
        return None, None
    return caminho[len(raiz) + 1:], None


def referencia(programa, cenario):
    """Runs the session once under strace. Returns its Referencia: the calls on the watched
    folders, each with the operation it belongs to, the operations and their messages."""
    pasta = juizo.preparar(cenario)
    try:
        rastro = os.path.join(pasta, "rastro")
        r = juizo.executar(programa, pasta, juizo.entrada_de(cenario),
                           ["-y", "-xx", "-s", "65536", "-e", "trace=" + ",".join(CHAMADAS),
                            "-o", rastro])
        if r.returncode != 0:
            raise Falha("the reference run ended with %d" % r.returncode)
        vigiadas = tuple(cenario["pastas"])
        chamadas, saida, vezes = [], b"", {}
        pastas_abertas = {}  # descriptor of a folder -> whether it was synced
        with open(rastro) as f:
            for linha in f:
                lida = rastros.chamada(linha)
                if lida is None:
                    continue
                nome, argumentos, retorno = lida.nome, lida.argumentos, lida.retorno
                vezes[nome] = vezes.get(nome, 0) + 1
                if nome == "write" and rastros.descritor(argumentos[0]).numero == 1:
                    saida += rastros.cadeia(argumentos[1])
                    continue
                caminho, passado = caminho_da_chamada(nome, argumentos, pasta)
                if caminho is None or not any(caminho == p or caminho.startswith(p + "/")
                                              for p in vigiadas):
                    continue
                chamada = ChamadaVigiada(nome, vezes[nome], caminho, passado, len(saida), False)
                if caminho in vigiadas:
                    numero = rastros.descritor(retorno if nome == "openat"
                                               else argumentos[0]).numero
                    if nome == "openat" and not retorno.startswith("-"):
                        pastas_abertas[numero] = False
                    elif nome in ("fsync", "fdatasync"):
                        pastas_abertas[numero] = True
                    elif nome == "close":
                        # A folder closed unsynced is the lock on data/, held for the whole run.
                        chamada.bloqueio = not pastas_abertas.pop(numero, True)
                chamadas.append(chamada)
    finally:
        shutil.rmtree(pasta)
    # Each operation prints one message after its calls; it begins at its first temporary name.
    operacoes = []
    mensagens = list(MENSAGENS.finditer(saida))
    for m in mensagens:
        operacoes.append(operacao_da_mensagem(m.group(0), sum(o.tipo == "gravacao"
                                                              for o in operacoes)))
    em_curso = {}
    for chamada in chamadas:
        indice = next((i for i, m in enumerate(mensagens) if m.start() >= chamada.saida), None)
        if indice is None:
            continue
        if indice not in em_curso and juizo.TEMPORARIO.fullmatch(chamada.caminho):
            em_curso[indice] = True
        if indice in em_curso and not chamada.bloqueio:
            chamada.operacao = operacoes[indice]
    return Referencia(chamadas, operacoes, [m.group(0).decode() for m in mensagens])


def verificar_morte(programa, cenario, estados, chamada):
    pasta = juizo.preparar(cenario)
    try:
        nome, vez = chamada.nome, chamada.vez
        r = juizo.executar(programa, pasta, juizo.entrada_de(cenario),
                           ["-o", "/dev/null", "-e", "trace=" + nome,
                            "-e", "inject=%s:signal=SIGKILL:when=%d" % (nome, vez)])
        if r.returncode != -9:
            raise Falha("not killed there (status %d)" % r.returncode)
        confirmados = r.stdout.decode(errors="replace").count(juizo.SUCESSO)
        juizo.julgar(programa, pasta, estados, confirmados)
    finally:
        shutil.rmtree(pasta)


def alvo_de(chamada, cenario):
    """The Alvo of a failure of this call, or None when it breaks none. A folder is synced through
    the descriptor its lock holds: a folder's open is a step of a walk, which the sweep of every
    call judges, not a save's sync."""
    caminho = chamada.caminho
    if caminho in cenario["pastas"]:
        return None if chamada.nome == "openat" else Alvo("pasta", caminho)
    m = COPIA.fullmatch(caminho)
    if m:
        return Alvo("copia", m.group(1))
    m = TEMPORARIO.fullmatch(caminho)
    if m:
        return Alvo("renomear" if chamada.nome.startswith("rename") else "temporario", m.group(1))
    return None


def mensagem_esperada(operacao, alvo, nome):
    """A pattern for the message of the operation whose call failed."""
    if operacao.tipo == "copia":
        return r"Erro ao criar a cópia data/%s\.bak(\.\d+)?" % re.escape(operacao.ficheiro)
    if alvo.tipo == "pasta" and alvo.nome == "data":
        return r"Erro ao escrever data"
    if alvo.tipo == "pasta":
        return r"Erro ao escrever \S*%s" % re.escape(alvo.nome)
    if nome == "openat":
        return r"Erro ao abrir data/%s para escrita" % re.escape(alvo.nome)
    return r"Erro ao escrever data/%s" % re.escape(alvo.nome)


def filtro_de(chamada, raiz):
    """The -P path under which strace counts exactly this call's occurrences: a path argument as
    the program passes it, a descriptor's file by its full path."""
    return chamada.filtro or os.path.join(raiz, chamada.caminho)


def verificar_erro(programa, cenario, estados, rastreio, chamada, erro):
    """Makes this call of the reference run fail with erro from that occurrence on, and checks
    the run and the folder it leaves. Returns the MisturaConhecida that the judgement found
    where the one mix left can happen, else None; raises Falha on a broken property."""
    nome = chamada.nome
    mesmas = [c for c in rastreio.chamadas if c.nome == nome and c.caminho == chamada.caminho]
    vez = mesmas.index(chamada) + 1
    primeira = chamada.operacao
    alvo = alvo_de(chamada, cenario)
    pasta = juizo.preparar(cenario)
    try:
        r = juizo.executar(programa, pasta, juizo.entrada_de(cenario),
                           ["-o", "/dev/null", "-P", filtro_de(chamada, pasta),
                            "-e", "trace=" + nome,
                            "-e", "inject=%s:error=%s:when=%d+" % (nome, erro, vez)])
        saida = r.stdout.decode(errors="replace")
        erros_padrao = [l for l in r.stderr.decode(errors="replace").splitlines()
                        if not l.startswith("strace: Requested path")]
        if erros_padrao:
            raise Falha("standard error: %s" % "\n".join(erros_padrao)[:2000])
        mensagens = juizo.MENSAGENS.findall(saida)
        posicao = rastreio.operacoes.index(primeira)
        esperadas = rastreio.mensagens[:posicao]
        if mensagens[:posicao] != esperadas:
            raise Falha("messages before the failure %r, expected %r"
                        % (mensagens[:posicao], esperadas))
        if len(mensagens) <= posicao or not re.fullmatch(mensagem_esperada(primeira, alvo, nome),
                                                         mensagens[posicao]):
            raise Falha("the failing operation printed %r, expected %s"
                        % (mensagens[posicao:posicao + 1],
                           mensagem_esperada(primeira, alvo, nome)))
        restos = juizo.temporarios(pasta, cenario)
        if restos:
            raise Falha("temporary files left behind: %s" % restos)
        if primeira.tipo == "copia":
            aviso = ("Erro: não há cópia de data/%s; o programa termina sem o substituir.\n"
                     % primeira.ficheiro)
            if r.returncode != 1 or aviso not in saida or juizo.SUCESSO in saida:
                raise Falha("a failed copy did not end the program before the menu (status %d)"
                            % r.returncode)
            juizo.julgar(programa, pasta, estados, 0)
        else:
            gravacoes = [m for m in mensagens if not m.startswith("Aviso: cópia")]
            if len(gravacoes) != juizo.total_gravacoes(cenario):
                raise Falha("%d saves reported, expected %d"
                            % (len(gravacoes), juizo.total_gravacoes(cenario)))
            ultima_falhou = gravacoes[-1] != juizo.SUCESSO
            if r.returncode != (1 if ultima_falhou else 0):
                raise Falha("status %d" % r.returncode)
            if ultima_falhou and not saida.endswith(SAIDA_FALHADA):
                raise Falha("option 8 did not say that the data were not saved")
            confirmados = max((i + 1 for i, m in enumerate(gravacoes) if m == juizo.SUCESSO),
                              default=0)
            try:
                juizo.julgar(programa, pasta, estados, confirmados)
            except juizo.MisturaConhecida as mistura:
                falhadas = sum(1 for m in gravacoes if m != juizo.SUCESSO)
                # Only a failure between the renames (a rename, or the sync of a folder before
                # the next rename goes into another) leaves some of a save's files renamed, and
                # only a save after a failed one carries several commands' changes.
                if alvo.tipo in ("renomear", "pasta") and falhadas >= 2:
                    return mistura
                raise
    finally:
        shutil.rmtree(pasta)
    return None


def contar_filtradas(programa, cenario, chamada):
    """How many calls strace picks out under this call's -P path: must match the reference."""
    nome = chamada.nome
    pasta = juizo.preparar(cenario)
    try:
        rastro = os.path.join(pasta, "rastro")
        juizo.executar(programa, pasta, juizo.entrada_de(cenario),
                       ["-o", rastro, "-P", filtro_de(chamada, pasta), "-e", "trace=" + nome])
        with open(rastro) as f:
            return sum(1 for linha in f if linha.startswith(nome + "("))
    finally:
        shutil.rmtree(pasta)


def pisos(substituicoes):
    """The fewest kill and error points a session may give: each file that a save replaces is
    created under a temporary name and renamed over its own, two calls to kill at, and that open's
    and that rename's errors."""
    return 2 * substituicoes, substituicoes * (len(ERROS["openat"]) + len(ERROS["rename"]))


def varrer(programa, nome_cenario, cenario, falhas):
    estados = juizo.Estados(programa, cenario)
    rastreio = referencia(programa, cenario)
    chamadas = rastreio.chamadas
    gravacoes = sum(1 for o in rastreio.operacoes if o.tipo == "gravacao")
    if gravacoes != juizo.total_gravacoes(cenario):
        falhas.append("%s: the reference run made %d saves, not %d"
                      % (nome_cenario, gravacoes, juizo.total_gravacoes(cenario)))
        return 0, 0, 0, 0

    substituicoes = estados.substituicoes()
    juizo.exigir_minimo("renames on the watched folders",
                        sum(1 for c in chamadas if c.nome.startswith("rename")), substituicoes)
    alvos = [c for c in chamadas
             if c.nome in ERROS and c.operacao is not None and alvo_de(c, cenario)]
    piso_mortes, piso_erros = pisos(substituicoes)
    juizo.exigir_minimo("kill points", len(chamadas), piso_mortes)
    juizo.exigir_minimo("error points", sum(len(ERROS[c.nome]) for c in alvos), piso_erros)

    mortes = 0
    for chamada in chamadas:
        try:
            verificar_morte(programa, cenario, estados, chamada)
        except juizo.Falha as f:
            falhas.append("%s: kill at %s #%d on %s: %s"
                          % (nome_cenario, chamada.nome, chamada.vez, chamada.caminho, f))
        mortes += 1

    erros = conhecidos = 0
    vistos = set()
    for chamada in alvos:
        nome, caminho = chamada.nome, chamada.caminho
        if (nome, caminho) in vistos:
            continue
        vistos.add((nome, caminho))
        esperadas = sum(1 for c in chamadas if (c.nome, c.caminho) == (nome, caminho))
        if contar_filtradas(programa, cenario, chamada) != esperadas:
            falhas.append("%s: strace -P %s does not pick out the %d calls of %s"
                          % (nome_cenario, caminho, esperadas, nome))
    for chamada in alvos:
        for erro in ERROS[chamada.nome]:
            try:
                mistura = verificar_erro(programa, cenario, estados, rastreio, chamada, erro)
            except juizo.Falha as f:
                falhas.append("%s: %s on %s #%d of %s: %s"
                              % (nome_cenario, erro, chamada.nome, chamada.vez, chamada.caminho,
                                 f))
            else:
                if mistura is not None:
                    conhecidos += 1
                    print("%s: %s on %s #%d of %s, the one mix left: %s"
                          % (nome_cenario, erro, chamada.nome, chamada.vez, chamada.caminho,
                             str(mistura).split("\n", 1)[0]))
            erros += 1
    return mortes, erros, conhecidos, substituicoes


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("programa")
    parser.add_argument("--completo", action="store_true", help="every point of every call")
    parser.add_argument("--amostra", type=int, default=AMOSTRA)
    parser.add_argument("--semente", type=int, default=SEMENTE)
    parser.add_argument("--ponto", action="append", help="run only this point (repeatable)")
    parser.add_argument("--so-chamadas", action="store_true",
                        help="only the sweep of every call, not the kill and error sweeps")
    argumentos = parser.parse_args()
    if shutil.which("strace") is None:
        print("strace not found: install Debian's package strace")
        return 2
    programa = os.path.abspath(argumentos.programa)
    if not os.access(programa, os.X_OK):
        print("%s is not a built program: build it first (see docs/robustness.md)" % programa)
        return 2
    falhas = []
    if not (argumentos.so_chamadas or argumentos.ponto):
        varrer_mortes_e_erros(programa, falhas)
    maus = chamadas_todas.varrer(programa, None if argumentos.completo else argumentos.amostra,
                                 argumentos.semente, argumentos.ponto)
    for falha in falhas:
        print("BROKEN " + falha)
    return 1 if falhas or maus is None or maus else 0


def varrer_mortes_e_erros(programa, falhas):
    mortes = erros = conhecidos = 0
    for nome_cenario, cenario in juizo.CENARIOS.items():
        try:
            m, e, c, substituicoes = varrer(programa, nome_cenario, cenario, falhas)
        except (juizo.Falha, rastros.Ilegivel) as f:
            falhas.append("%s: %s" % (nome_cenario, f))
            continue
        print("%s: %d kill points, %d error points (at least %d and %d, for its %d files "
              "replaced)" % ((nome_cenario, m, e) + pisos(substituicoes) + (substituicoes,)))
        mortes += m
        erros += e
        conhecidos += c
    print("kill points tried: %d" % mortes)
    print("error points tried: %d" % erros)
    print("error points where a save that carried several commands' changes, after an earlier "
          "save had failed, failed between its renames (the reload refuses and copies what the "
          "later files hold): %d" % conhecidos)


if __name__ == "__main__":
    sys.exit(main())
