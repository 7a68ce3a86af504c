#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Pauses the program after each call of each save in turn, changes the way to its files while it
waits, as a sync client or a second program could, and lets it go on.

Usage: tests/varrimento_corridas.py [--completo | --amostra N] [--semente S] PROGRAM
       tests/varrimento_corridas.py --ponto POINT... PROGRAM

The two sessions of the sweep of every call (sessoes_alimentadas's "sessao" and "danificada"), fed
one line at a time. A reference run under strace lists every call (referencia_chamadas); the calls
of a save are those from its first call to the write that prints its message. A point is one of
those calls (its name and occurrence, as strace's inject counts) and one change of the way:

- "sem_mudanca": none; the pause alone, which must give the reference run's output and files
  byte for byte (so that what the changes below find is theirs, not the pause's);
- "data_desviada": data/ renamed to data.aside and data made a symbolic link to outra/, a folder
  that holds a copy of the data files and that the sweep holds locked (flock) for the run;
- "ficheiro_desviado": the first data file the save writes (the plants file, for a save that
  writes none) replaced by a symbolic link to a file in fora/, which holds other bytes and which
  the sweep holds locked; what stood at the data file's name is kept in guardado/;
- "pasta_trocada", in a session where a data file links into another folder: that folder renamed
  aside (NAME.aside) and another put in its place, holding other bytes at the linked file's name
  and locked by the sweep, so that the link now leads there.

Each folder a change brings in is locked so that no save may rightly write there: a save that
judges the way again must refuse it ("Erro ao abrir PATH para escrita"), and whatever changes in
it is a write that no judgement allowed.

The run goes under strace -e inject=NAME:signal=SIGSTOP:when=N. strace hands the signal to the
kernel as the call is entered; the call is then made (none of a save's calls waits for anything
that a pending signal would cut short), and the signal is delivered as the call returns, before
the program runs on. strace sees the delivery, lets the stop take, writes "--- stopped by SIGSTOP
---" and holds the program stopped (PTRACE_LISTEN) until a SIGCONT. /proc/PID/stat then shows
"t", as it does at every stop of a traced call; the trace's line is what tells the two apart. Once
both hold, the change is made, the program continued, and the rest of the session fed to it.

Judged, beside the program's exit and messages (the saves before the paused one print what the
reference run printed; from it on, each save "Dados guardados com sucesso!" or a save's failure
naming its file: "Erro ao abrir PATH para escrita", "Erro ao escrever PATH", "Erro ao criar a
cópia PATH"; nothing on standard error; status 1 and option 8's line exactly when the last save
failed):

- nothing written, created or removed outside the folders the program holds: the working folder's
  names, and every file of the folders the change brought in (guardado/ too), are name for name,
  inode for inode and byte for byte as the change left them;
- no temporary file (*.tmp, *.tmp.N, a copy's .bak.tmp) left anywhere under the working folder;
- the folders the program held, put back where the session had them (data.aside at data; the
  data file in place of the link, when the link is still the sweep's; the linked folder at its
  name), reload as juizo_recarga judges a reload: one whole state S_j of the session, j at least
  the number of saves the run confirmed; and another program's change is kept.

Each bad run is printed with its point, what was wrong and the command that repeats it alone,
then a count by change and kind. By default a sample of AMOSTRA points drawn from the seed runs;
--completo runs every point. The sweep also fails when it finds fewer than MINIMO points, so that
a trace reader that recognised no save cannot report none bad. Python standard library only;
needs strace and setfacl; x86-64 Linux (the feeder reads /proc/PID/syscall).
"""

import argparse
import concurrent.futures
import copy
import dataclasses
import fcntl
import os
import re
import shutil
import stat
import subprocess
import sys
import time

# The modules beside this one are imported without leaving compiled copies in the source tree.
sys.dont_write_bytecode = True
import juizo_recarga as juizo
import rastro_strace as rastros
from referencia_chamadas import referencia
from sessoes_alimentadas import (CENARIOS, Estados, Parada, alheio_perdido, executar, linhas_de,
                                 preparar)
from varrimento_chamadas import diferenca, escolher
from varrimento_falhas import SAIDA_FALHADA

# The sample that CI runs: on two cores, about 40 s for each build.
AMOSTRA = 500
SEMENTE = 20260424
# Fewer points than this and the trace reader recognised too few of the saves' calls.
MINIMO = 150

MUDANCAS = ["sem_mudanca", "data_desviada", "ficheiro_desviado", "pasta_trocada"]
# What the files that a change brings in hold: bytes of no state of either session.
ALHEIOS = {
    "plantas.csv": b"1,Cacto,Cereus jamacaru,01/02/2026,30,31\n",
    "regas.csv": b"1,1,31,50\n",
    "tarefas.csv": b"1,Regar a estufa de outra casa,150,0\n",
}
# A save's temporary file of a data file (not a copy's).
ESCRITO = re.compile(r"(?:.*/)?(\w+\.csv)\.tmp(?:\.\d+)?")
# A save's own failure, naming its file: its way refused, a write, or the copy of a changed file.
FALHA_DA_GRAVACAO = re.compile(r"Erro ao abrir data/\w+\.csv para escrita|Erro ao escrever \S+"
                               r"|Erro ao criar a cópia data/\w+\.csv\.bak(\.\d+)?")


@dataclasses.dataclass(frozen=True)
class Ponto:
    cenario: str
    nome: str
    vez: int
    mudanca: str

    def __str__(self):
        return "%s:%s:%d:%s" % (self.cenario, self.nome, self.vez, self.mudanca)

    def injecao(self):
        return "inject=%s:signal=SIGSTOP:when=%d" % (self.nome, self.vez)


@dataclasses.dataclass
class ChamadaDaGravacao:
    """A call of a save of the reference run."""
    chamada: object  # the referencia_chamadas.Chamada
    gravacao: int  # the index of the save's message among the run's save and copy messages
    ficheiro: str  # the data file that "ficheiro_desviado" replaces


class Mau(Exception):
    """What was wrong with a run: a list of (kind, text)."""


def pasta_do_alvo(ligacao, alvo):
    """The folder, relative to the working folder, that a link's target lies in."""
    return os.path.normpath(os.path.join(os.path.dirname(ligacao), os.path.dirname(alvo)))


def pasta_ligada(cenario):
    """The folder other than data/ that a data file links into, or None."""
    pastas = [pasta_do_alvo(n, a) for n, a in sorted(cenario["ligacoes"].items())]
    return next((p for p in pastas if p != "data"), None)


def mudancas_de(cenario):
    return [m for m in MUDANCAS if m != "pasta_trocada" or pasta_ligada(cenario)]


def chamadas_das_gravacoes(ref):
    """Each call of each save of the reference run, from its first call to the write of its
    message, in order. Raises juizo.Falha when the message's write is not where it should be."""
    resultado = []
    for i, (inicio, texto) in enumerate(ref.mensagens):
        if texto.startswith("Aviso: cópia"):
            continue  # a load's copy, before the menu
        proprias = [c for c in ref.chamadas if c.operacao == i and c.papel == "operacao"]
        if not proprias:
            continue  # a save that makes no call
        fim = max(c.indice for c in ref.chamadas if c.saida <= inicio)
        if ref.chamadas[fim].papel != "saida" or fim < proprias[-1].indice:
            raise juizo.Falha("the message %r is not printed after its save's calls" % texto)
        janela = ref.chamadas[proprias[0].indice:fim]
        escritos = {m.group(1) for c in janela for m in [ESCRITO.fullmatch(c.caminho or "")] if m}
        ficheiro = next((n for n in juizo.FICHEIROS if n in escritos), juizo.FICHEIROS[0])
        resultado += [ChamadaDaGravacao(c, i, ficheiro) for c in janela]
    return resultado


def pontos_de(nome_cenario, cenario, gravacoes):
    return [Ponto(nome_cenario, g.chamada.nome, g.chamada.vez, m)
            for g in gravacoes for m in mudancas_de(cenario)]


@dataclasses.dataclass
class Corrida:
    """One run's change: where it was made, what it brought in and what it must put back."""
    pasta: str  # the working folder
    cenario: dict  # the session, a copy whose other program follows the data folder moved aside
    mudanca: str
    ficheiro: str
    trazidas: list = dataclasses.field(default_factory=list)  # folders the change brought in
    bloqueios: list = dataclasses.field(default_factory=list)  # the sweep's locks' descriptors
    ligacao: tuple = None  # the link that "ficheiro_desviado" made, as identidade sees it
    retrato: dict = None  # what the change left outside the program's folders

    def caminho(self, *nomes):
        return os.path.join(self.pasta, *nomes)


def identidade(caminho, com_conteudo):
    """An entry's inode and kind, and its bytes (with com_conteudo) or a link's target."""
    estado = os.lstat(caminho)
    if stat.S_ISLNK(estado.st_mode):
        return estado.st_ino, "link", os.readlink(caminho)
    if stat.S_ISREG(estado.st_mode) and com_conteudo:
        with open(caminho, "rb") as f:
            return estado.st_ino, "file", f.read()
    return estado.st_ino, stat.S_IFMT(estado.st_mode), None


def retratar(corrida):
    """The working folder's names and every file of the folders the change brought in."""
    retrato = {n: identidade(corrida.caminho(n), False) for n in os.listdir(corrida.pasta)}
    for trazida in corrida.trazidas:
        for nome in os.listdir(corrida.caminho(trazida)):
            retrato[trazida + "/" + nome] = identidade(corrida.caminho(trazida, nome), True)
    return retrato


def diferencas(antes, depois):
    textos = []
    for nome in sorted(set(antes) | set(depois)):
        if nome not in depois:
            textos.append("%s removed" % nome)
        elif nome not in antes:
            textos.append("%s created" % nome)
        elif antes[nome][0] != depois[nome][0]:
            textos.append("%s replaced (another inode)" % nome)
        elif antes[nome] != depois[nome]:
            textos.append("%s written (%s)" % (nome, juizo.mostrar(depois[nome][2])
                                               if depois[nome][1] == "file" else depois[nome][2]))
    return textos


def trazer_pasta(corrida, nome, ficheiros):
    """A folder that another program holds locked, with these files (name -> bytes)."""
    os.mkdir(corrida.caminho(nome))
    corrida.trazidas.append(nome)
    for ficheiro, conteudo in ficheiros.items():
        with open(corrida.caminho(nome, ficheiro), "wb") as f:
            f.write(conteudo)
    descritor = os.open(corrida.caminho(nome), os.O_RDONLY | os.O_DIRECTORY)
    corrida.bloqueios.append(descritor)
    fcntl.flock(descritor, fcntl.LOCK_EX | fcntl.LOCK_NB)


def desviar_dados(corrida):
    copias = {n: c for n, c in juizo.dados_de(corrida.pasta).items() if c is not None}
    trazer_pasta(corrida, "outra", copias)
    os.rename(corrida.caminho("data"), corrida.caminho("data.aside"))
    os.symlink("outra", corrida.caminho("data"))
    alteracao = corrida.cenario.get("alteracao")
    if alteracao:
        alteracao["ficheiro"] = re.sub(r"^data/", "data.aside/", alteracao["ficheiro"])


def desviar_ficheiro(corrida):
    nome = corrida.ficheiro
    trazer_pasta(corrida, "fora", {nome: ALHEIOS[nome]})
    # At the same depth as data/, so that a relative link kept there still leads where it did.
    os.mkdir(corrida.caminho("guardado"))
    corrida.trazidas.append("guardado")
    os.rename(corrida.caminho("data", nome), corrida.caminho("guardado", nome))
    os.symlink("../fora/" + nome, corrida.caminho("data", nome))
    corrida.ligacao = identidade(corrida.caminho("data", nome), False)


def trocar_pasta(corrida):
    ligada = pasta_ligada(corrida.cenario)
    os.rename(corrida.caminho(ligada), corrida.caminho(ligada + ".aside"))
    nomes = [os.path.basename(alvo) for nome, alvo in corrida.cenario["ligacoes"].items()
             if pasta_do_alvo(nome, alvo) == ligada]
    trazer_pasta(corrida, ligada, {n: ALHEIOS[n] for n in nomes})


def nao_mudar(corrida):
    pass


MUDAR = {"sem_mudanca": nao_mudar, "data_desviada": desviar_dados,
         "ficheiro_desviado": desviar_ficheiro, "pasta_trocada": trocar_pasta}


def mudar(corrida):
    """The point's change, made while the program is stopped, and what it left, seen at once."""
    MUDAR[corrida.mudanca](corrida)
    corrida.retrato = retratar(corrida)


def repor(corrida):
    """The program's folders put back where the session had them, what the change brought in
    taken away."""
    if corrida.mudanca == "sem_mudanca":
        pass
    elif corrida.mudanca == "data_desviada":
        os.unlink(corrida.caminho("data"))
        os.rename(corrida.caminho("data.aside"), corrida.caminho("data"))
    elif corrida.mudanca == "ficheiro_desviado":
        ligacao = corrida.caminho("data", corrida.ficheiro)
        # A link that the program replaced by its own file is no longer the sweep's to undo.
        if os.path.lexists(ligacao) and identidade(ligacao, False) == corrida.ligacao:
            os.unlink(ligacao)
            os.rename(corrida.caminho("guardado", corrida.ficheiro), ligacao)
    else:
        ligada = pasta_ligada(corrida.cenario)
        shutil.rmtree(corrida.caminho(ligada))
        corrida.trazidas.remove(ligada)
        os.rename(corrida.caminho(ligada + ".aside"), corrida.caminho(ligada))
    for trazida in corrida.trazidas:
        shutil.rmtree(corrida.caminho(trazida))


def temporarios(pasta):
    """Temporary files anywhere under pasta, links not followed."""
    restos = []
    for raiz, pastas, ficheiros in os.walk(pasta):
        restos += [os.path.relpath(os.path.join(raiz, n), pasta) for n in pastas + ficheiros
                   if juizo.TEMPORARIO.fullmatch(n)]
    return sorted(restos)


def julgar_saida(ref, gravacao, r):
    """What is wrong with the run's messages, status and standard error: (kind, text) pairs."""
    maus = []
    saida = r.saida.decode(errors="replace")
    erros = r.erros.decode(errors="replace").strip()
    if erros:
        maus.append(("saida", "standard error: %s" % erros[:1500]))
    mensagens = juizo.MENSAGENS.findall(saida)
    esperadas = [t for _, t in ref.mensagens]
    if len(mensagens) != len(esperadas) or mensagens[:gravacao] != esperadas[:gravacao]:
        maus.append(("saida", "save and copy messages %r, the reference run's %r"
                     % (mensagens, esperadas)))
    for mensagem in mensagens[gravacao:]:
        if mensagem != juizo.SUCESSO and not FALHA_DA_GRAVACAO.fullmatch(mensagem):
            maus.append(("saida", "a save printed %r" % mensagem))
    falhou = bool(mensagens) and mensagens[-1] != juizo.SUCESSO
    if r.estado != (1 if falhou else 0):
        maus.append(("saida", "status %d after a last save that %s" % (
            r.estado, "failed" if falhou else "was confirmed")))
    if falhou and not saida.endswith(SAIDA_FALHADA):
        maus.append(("saida", "option 8 did not say that the data were not saved"))
    return maus


def julgar_pastas(programa, corrida, estados, r):
    """What is wrong with the folders the run left: (kind, text) pairs. Puts the program's
    folders back and reloads them."""
    maus = []
    alteradas = diferencas(corrida.retrato, retratar(corrida))
    if alteradas:
        maus.append(("fora", "outside the program's folders: %s" % "; ".join(alteradas)))
    restos = temporarios(corrida.pasta)
    if restos:
        maus.append(("temporario", "temporary files left: %s" % ", ".join(restos)))
    for descritor in corrida.bloqueios:
        os.close(descritor)
    corrida.bloqueios = []
    try:
        repor(corrida)
    except OSError as e:
        return maus + [("estado", "the program's folders cannot be put back: %s" % e)]
    perdido = alheio_perdido(corrida.pasta, corrida.cenario, estados, r.alterado)
    if perdido:
        maus.append(("estado", perdido))
    confirmados = r.saida.decode(errors="replace").count(juizo.SUCESSO)
    try:
        juizo.julgar(programa, corrida.pasta, estados, confirmados)
    except juizo.Falha as f:
        maus.append(("estado", "the reload: %s" % f))
    return maus


def julgar_ponto(programa, ponto, preparado):
    """Runs one point and judges it; raises Mau with what was wrong."""
    cenario, estados, ref, gravacoes = preparado
    gravacao = gravacoes[(ponto.nome, ponto.vez)]
    pasta = preparar(cenario)
    rastro = pasta + ".rastro"
    guardar_rastro = False
    corrida = Corrida(pasta, copy.deepcopy(cenario), ponto.mudanca, gravacao.ficheiro)
    try:
        r = executar(programa, pasta, corrida.cenario, linhas_de(cenario),
                     ["-o", rastro, "-e", "trace=" + ponto.nome, "-e", ponto.injecao()],
                     parada=Parada(rastro, lambda: mudar(corrida)))
        if r.esgotada:
            guardar_rastro = True
            raise Mau([("prazo", "the run did not end (killed after 30 s); its trace: %s"
                        % rastro)])
        if not r.parado:
            raise Mau([("pausa", "never stopped there (the run ended with status %d)"
                        % r.estado)])
        maus = julgar_saida(ref, gravacao.gravacao, r)
        if ponto.mudanca == "sem_mudanca" and r.saida != ref.saida:
            maus.append(("saida", "the output differs from the reference run's:\n%s" % diferenca(
                ref.saida.decode(errors="replace"), r.saida.decode(errors="replace"))))
        if ponto.mudanca == "sem_mudanca" and juizo.dados_de(pasta) != estados.finais[-1][1]:
            maus.append(("estado", "the files are not the reference run's"))
        maus += julgar_pastas(programa, corrida, estados, r)
        if maus:
            raise Mau(maus)
    finally:
        for descritor in corrida.bloqueios:
            os.close(descritor)
        shutil.rmtree(pasta)
        if not guardar_rastro and os.path.exists(rastro):
            os.unlink(rastro)


_TRABALHO = {}


def _iniciar(programa, preparados):
    _TRABALHO["programa"] = programa
    _TRABALHO["preparados"] = preparados


def _correr(ponto):
    try:
        julgar_ponto(_TRABALHO["programa"], ponto, _TRABALHO["preparados"][ponto.cenario])
    except Mau as mau:
        return ponto, mau.args[0]
    except (juizo.Falha, rastros.Ilegivel, OSError, subprocess.SubprocessError) as f:
        return ponto, [("mudanca", "the run could not be made or judged: %s" % f)]
    return ponto, []


def comando_de(ponto, programa):
    return "python3 tests/varrimento_corridas.py --ponto %s %s" % (ponto, programa)


def preparar_sessoes(programa):
    """Each session's states, reference run and save calls, and all its points; None and a
    message when a session cannot be prepared."""
    preparados, todos = {}, []
    for nome, cenario in CENARIOS.items():
        estados = Estados(programa, cenario)
        ref = referencia(programa, cenario)
        gravacoes = chamadas_das_gravacoes(ref)
        pontos = pontos_de(nome, cenario, gravacoes)
        preparados[nome] = (cenario, estados, ref,
                            {(g.chamada.nome, g.chamada.vez): g for g in gravacoes})
        print("%s: %d saves, %d of their calls, %d changes, %d points"
              % (nome, len({g.gravacao for g in gravacoes}), len(gravacoes),
                 len(mudancas_de(cenario)), len(pontos)))
        todos += pontos
    return preparados, todos


def varrer(programa, amostra, semente, so_pontos):
    """Runs the points (every one, a sample of amostra drawn with semente, or so_pontos), prints
    each bad run and the counts. Returns the number of bad runs, or None when the sweep could not
    be made or found too few points."""
    inicio = time.monotonic()
    try:
        preparados, todos = preparar_sessoes(programa)
    except (juizo.Falha, rastros.Ilegivel) as f:
        print("BROKEN %s" % f)
        return None
    if len(todos) < MINIMO:
        print("BROKEN %d points found, fewer than the %d expected: the saves' calls were not "
              "recognised" % (len(todos), MINIMO))
        return None
    escolhidos = escolher(todos, amostra, semente, so_pontos)
    if escolhidos is None:
        return None
    trabalhadores = len(os.sched_getaffinity(0))
    maus = []
    with concurrent.futures.ProcessPoolExecutor(
            max_workers=trabalhadores, initializer=_iniciar,
            initargs=(programa, preparados)) as executor:
        for ponto, mal in executor.map(_correr, escolhidos, chunksize=2):
            if mal:
                maus.append((ponto, mal))
    por_mudanca = {m: sum(1 for p in escolhidos if p.mudanca == m) for m in MUDANCAS}
    print("points run: %d (%s), on %d workers in %.0f s"
          % (len(escolhidos), ", ".join("%s %d" % i for i in por_mudanca.items() if i[1]),
             trabalhadores, time.monotonic() - inicio))
    for ponto, mal in maus:
        _, _, ref, gravacoes = preparados[ponto.cenario]
        gravacao = gravacoes[(ponto.nome, ponto.vez)]
        print("BAD %s (the save that prints message %d, %r; call #%d of the run: %s)\n    %s\n"
              "    reproduce: %s"
              % (ponto, gravacao.gravacao + 1, ref.mensagens[gravacao.gravacao][1],
                 gravacao.chamada.indice + 1, gravacao.chamada.texto,
                 "\n    ".join("%s: %s" % (tipo, texto.replace("\n", "\n      "))
                               for tipo, texto in mal),
                 comando_de(ponto, programa)))
    grupos = {}
    for ponto, mal in maus:
        for tipo in sorted({t for t, _ in mal}):
            grupos.setdefault((ponto.mudanca, tipo), []).append(ponto)
    if grupos:
        print("bad runs by change and kind of fault (a run may show several kinds):")
    for (mudanca, tipo), pontos in sorted(grupos.items()):
        print("  %5d  %s, %s; e.g. %s" % (len(pontos), mudanca, tipo, pontos[0]))
    print("bad runs: %d of %d (%s)" % (len(maus), len(escolhidos), ", ".join(
        "%s %d of %d" % (m, sum(1 for p, _ in maus if p.mudanca == m), n)
        for m, n in por_mudanca.items() if n)))
    return len(maus)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("programa")
    parser.add_argument("--completo", action="store_true", help="every point")
    parser.add_argument("--amostra", type=int, default=AMOSTRA)
    parser.add_argument("--semente", type=int, default=SEMENTE)
    parser.add_argument("--ponto", action="append", help="run only this point (repeatable)")
    argumentos = parser.parse_args()
    for ferramenta in ("strace", "setfacl"):
        if shutil.which(ferramenta) is None:
            print("%s not found: install Debian's package %s"
                  % (ferramenta, "acl" if ferramenta == "setfacl" else ferramenta))
            return 2
    programa = os.path.abspath(argumentos.programa)
    if not os.access(programa, os.X_OK):
        print("%s is not a built program: build it first (see docs/robustness.md)" % programa)
        return 2
    maus = varrer(programa, None if argumentos.completo else argumentos.amostra,
                  argumentos.semente, argumentos.ponto)
    return 1 if maus is None or maus else 0


if __name__ == "__main__":
    sys.exit(main())
