#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Explores the states that a power loss could leave the data files in, at every point of a session.

Usage: tests/explorador_quedas.py [--amostra N] [--semente S] [--cenario NAME...] PROGRAM
       tests/explorador_quedas.py [--amostra N] [--semente S] [--cenario NAME...] --plantadas

Each scenario of juizo_recarga runs once under strace, which records every file-system call on
the data folder and on the folder of a linked data file, with the bytes of every write. Replaying
that trace against the weak model of a disk of modelo_disco gives, before each call and after the
last, the states the disk could hold if power failed there.

Every combination of those choices at a crash point is built when there are at most N of them
(default 256), else N drawn at random from the seed S (printed; default fixed). Each distinct
state is laid out as a real folder and judged as juizo_recarga judges a reload, with the saves
confirmed on standard output before the crash point as the least state the reload may find.

With --falhas the session runs once more for each of its syncs (of a file or of a folder), that
sync failing once with EIO, and each of those runs is explored too: what the program confirms
after a failed sync must survive a power loss as well.

Prints how many crash points, states built and distinct states judged, and each bad state. Exits
1 on a bad state, and on a session whose trace it read too little of: each file that the
session's saves replace (counted from its states) must show as a rename on a watched folder, and
as two crash points at least, or a reader that recognised nothing would find nothing bad. With
--plantadas it proves itself instead: it makes a scratch build of this checkout for each fault in
tests/falhas_plantadas/ (a header included into every source file), explores each under the same
floors, and exits 1 unless every one of them shows bad states.
"""

import argparse
import concurrent.futures
import dataclasses
import os
import random
import shutil
import subprocess
import sys
import tempfile

# The modules beside this one are imported without leaving compiled copies in the source tree.
sys.dont_write_bytecode = True
import juizo_recarga as juizo
import rastro_strace
import sessoes_alimentadas as alimentadas
from modelo_disco import Desconhecida, Disco, Inode
from rastro_strace import Ilegivel, cadeia, chamada, descritor

CHAMADAS = ["openat", "creat", "write", "pwrite64", "writev", "fsync", "fdatasync", "close",
            "rename", "renameat", "renameat2", "unlink", "unlinkat", "ftruncate", "truncate",
            "link", "linkat", "symlink", "symlinkat", "mkdir", "mkdirat", "rmdir",
            "sync_file_range", "fchmod", "fchown"]
SEMENTE = 20260411

# The sessions explored: juizo_recarga's, and one of this explorer's own, where the plants file is
# a link into another folder and another program adds a plant to it while the program waits for
# the command that adds its own: that save copies the changed file beside its data path, in
# data/, and renames the new file into the other folder. What the other program wrote must outlast
# a power loss anywhere after, in the file or in the copy. Its input is fed one line at a time,
# as the sweep of every call feeds it, so that the change comes while the program waits.
CENARIOS = dict(juizo.CENARIOS, alheia_por_ligacao={
    "pastas": ["data", "sincronizada"],
    "ficheiros": {"sincronizada/plantas.csv": juizo.INICIAIS["plantas.csv"],
                  "data/regas.csv": juizo.INICIAIS["regas.csv"],
                  "data/tarefas.csv": juizo.INICIAIS["tarefas.csv"]},
    "ligacoes": {"data/plantas.csv": "../sincronizada/plantas.csv"},
    "comandos": [("3\n1 250\n", True), ("2\n3\nSalsa\nPetroselinum crispum\n01/03/2026\n2\n", True),
                 ("8\n", True)],
    "alteracao": {"antes_da_linha": 2, "ficheiro": "data/plantas.csv",
                  "acrescento": "4,Hortelã,Mentha spicata,01/01/2026,2,100\n"},
})


@dataclasses.dataclass(frozen=True)
class Sincronizacao:
    """A sync that the session made on a watched file or folder: the call's name and which of
    the run's calls of that name it was (K, as strace's inject=...:when=K counts)."""
    nome: str
    vez: int
    de_pasta: bool
    apos_alteracao: bool  # another program had changed a data file by then


@dataclasses.dataclass
class PontoDeQueda:
    """A point of a run where the power may fail: before the call described, or at the end of the
    run; the saves the run had confirmed and reported failed by then; the states the disk may
    hold there; and the sync made to fail in that run, if any."""
    evento: str
    confirmados: int
    falhadas: int
    estados: list
    falha: Sincronizacao = None
    alterado: bool = False  # another program had changed a data file by then


class Rastro:
    """The session's calls on the watched folders, replayed into a Disco; before each call, and
    after the last, the crash points with the saves confirmed so far."""

    def __init__(self, pasta, cenario, vigiadas):
        self.disco = Disco(pasta, vigiadas)
        self.disco.carregar(cenario)
        self.alteracao = cenario.get("alteracao")
        self.alterado = False
        self.linhas_lidas = 0  # reads of standard input, one line each
        self.saida = b""
        self.vezes = {}  # call name -> how many the run has made, as strace counts for inject
        self.sincronizacoes = []  # every Sincronizacao on a watched file or folder
        self.renomeacoes = 0  # the renames on the watched folders

    def ponto(self, evento, amostra, gerador):
        return PontoDeQueda(evento, self.confirmados(), self.falhadas(),
                            list(self.disco.estados(amostra, gerador)), alterado=self.alterado)

    def chave(self, base, caminho):
        completo = os.path.join(base, caminho)
        return os.path.realpath(os.path.dirname(completo)), os.path.basename(completo)

    def confirmados(self):
        return self.saida.decode(errors="replace").count(juizo.SUCESSO)

    def falhadas(self):
        """Saves that reported a failure so far."""
        texto = self.saida.decode(errors="replace")
        return texto.count("Erro ao escrever") + texto.count("Erro ao abrir")

    def seguir(self, linha, amostra, gerador, pontos):
        lida = chamada(linha)
        if lida is None:
            return
        nome, argumentos, retorno = lida.nome, lida.argumentos, lida.retorno
        self.vezes[nome] = self.vezes.get(nome, 0) + 1
        if retorno.startswith("-1 ") or retorno.startswith("?"):
            return
        if nome == "read" and descritor(argumentos[0]).numero == 0 and retorno != "0":
            self.ler_linha()
            return
        evento = self.evento(nome, argumentos, retorno)
        if evento is None:
            return
        if nome in ("fsync", "fdatasync"):
            numero = descritor(argumentos[0]).numero
            pasta = not isinstance(self.disco.descritores[numero][0], Inode)
            self.sincronizacoes.append(Sincronizacao(nome, self.vezes[nome], pasta,
                                                     self.alterado))
        pontos.append(self.ponto(evento, amostra, gerador))
        self.aplicar(nome, argumentos, retorno)

    def ler_linha(self):
        """One more line of input taken. The other program changes its file before the line it
        comes before is given, while the program waits: the disk has that change (made durable by
        the other program) before the read that takes that line."""
        if self.alteracao and self.linhas_lidas == self.alteracao["antes_da_linha"]:
            self.disco.acrescentar_alheio(self.alteracao["ficheiro"],
                                          self.alteracao["acrescento"].encode())
            self.alterado = True
        self.linhas_lidas += 1

    def evento(self, nome, argumentos, retorno):
        """A description of the call when it touches a watched folder, else None."""
        if nome in ("write", "pwrite64", "writev"):
            if descritor(argumentos[0]).numero == 1:
                self.saida += cadeia(argumentos[1])
                return None
        if nome in ("write", "pwrite64", "writev", "fsync", "fdatasync", "close", "ftruncate",
                    "sync_file_range", "fchmod", "fchown"):
            lido = descritor(argumentos[0])
            if lido.numero in self.disco.descritores:
                return "%s(%s)" % (nome, os.path.relpath(lido.caminho, self.disco.raiz))
            return None
        if nome == "openat":
            # A descriptor opened as a path alone (a link read, a folder walked through) neither
            # reads nor writes anything.
            if "O_PATH" in argumentos[2]:
                return None
            base = descritor(argumentos[0]).caminho
            alvo = descritor(retorno).caminho
            chave = self.chave(base, alvo) if alvo else None
            if chave and (self.disco.vigiada(chave[0]) or self.disco.vigiada(
                    os.path.join(*chave))):
                return "openat(%s)" % os.path.relpath(alvo, self.disco.raiz)
            return None
        caminhos = self.caminhos(nome, argumentos)
        if any(self.disco.vigiada(c[0]) for c in caminhos):
            if nome in ("creat", "writev", "truncate", "link", "linkat", "symlink", "symlinkat",
                        "mkdir", "mkdirat", "rmdir"):
                raise Desconhecida("the model does not cover %s on a watched folder" % nome)
            return "%s(%s)" % (nome, ", ".join(os.path.relpath(os.path.join(*c), self.disco.raiz)
                                               for c in caminhos))
        return None

    def caminhos(self, nome, argumentos):
        cwd = self.disco.raiz
        if nome in ("rename", "link", "symlink"):
            return [self.chave(cwd, cadeia(a).decode(errors="surrogateescape"))
                    for a in argumentos[:2]]
        if nome in ("unlink", "creat", "truncate", "mkdir", "rmdir"):
            return [self.chave(cwd, cadeia(argumentos[0]).decode(errors="surrogateescape"))]
        if nome in ("renameat", "renameat2", "linkat"):
            return [self.chave(descritor(argumentos[0]).caminho or cwd,
                               cadeia(argumentos[1]).decode(errors="surrogateescape")),
                    self.chave(descritor(argumentos[2]).caminho or cwd,
                               cadeia(argumentos[3]).decode(errors="surrogateescape"))]
        if nome in ("unlinkat", "mkdirat"):
            return [self.chave(descritor(argumentos[0]).caminho or cwd,
                               cadeia(argumentos[1]).decode(errors="surrogateescape"))]
        if nome == "symlinkat":
            return [self.chave(descritor(argumentos[1]).caminho or cwd,
                               cadeia(argumentos[2]).decode(errors="surrogateescape"))]
        return []

    def aplicar(self, nome, argumentos, retorno):
        disco = self.disco
        if nome == "openat":
            aberto = descritor(retorno)
            numero = aberto.numero
            chave = self.chave(disco.raiz, aberto.caminho)
            flags = argumentos[2]
            if "O_DIRECTORY" in flags or os.path.join(*chave) in disco.vigiadas:
                disco.abrir_pasta(os.path.join(*chave), numero)
            else:
                disco.abrir(chave, "O_CREAT" in flags, "O_TRUNC" in flags, numero,
                            "O_APPEND" in flags)
        elif nome == "write":
            disco.escrever(descritor(argumentos[0]).numero, cadeia(argumentos[1])[:int(retorno)])
        elif nome == "pwrite64":
            disco.escrever(descritor(argumentos[0]).numero, cadeia(argumentos[1])[:int(retorno)],
                           int(argumentos[3]))
        elif nome in ("fsync", "fdatasync"):
            disco.sincronizar(descritor(argumentos[0]).numero)
        elif nome == "ftruncate":
            disco.truncar(descritor(argumentos[0]).numero, int(argumentos[1]))
        elif nome == "close":
            disco.fechar(descritor(argumentos[0]).numero)
        elif nome in ("rename", "renameat", "renameat2"):
            origem, destino = self.caminhos(nome, argumentos)
            disco.renomear(origem, destino)
            self.renomeacoes += 1
        elif nome in ("unlink", "unlinkat"):
            disco.remover(self.caminhos(nome, argumentos)[0])


def rastrear(programa, cenario, amostra, gerador, falha=None):
    """Runs the session under strace and returns its PontoDeQueda list, the Sincronizacao list
    of the syncs it made on watched files and folders, and how many renames it made on them.
    With falha, one of those syncs, the K-th call of that name fails once with EIO."""
    pasta = juizo.preparar(cenario)
    try:
        rastro = os.path.join(pasta, "rastro")
        injecao = ([] if falha is None
                   else ["-e", "inject=%s:error=EIO:when=%d" % (falha.nome, falha.vez)])
        # A session that another program changes is fed line by line, and its reads of standard
        # input tell when the change came.
        alteracao = "alteracao" in cenario
        chamadas = CHAMADAS + (["read"] if alteracao else [])
        strace = rastro_strace.OPCOES + ["-e", "trace=" + ",".join(chamadas), "-o", rastro]
        if alteracao:
            feita = alimentadas.executar(programa, pasta, cenario, alimentadas.linhas_de(cenario),
                                         strace + injecao, prazo=120)
            estado = feita.estado if feita.alterado else "a run without the other program's change"
        else:
            estado = juizo.executar(programa, pasta, juizo.entrada_de(cenario),
                                    strace + injecao).returncode
        if estado not in ((0,) if falha is None else (0, 1)):
            raise juizo.Falha("the traced session ended with %s" % estado)
        vigiadas = {os.path.join(pasta, p) for p in cenario["pastas"]}
        seguidor = Rastro(pasta, cenario, vigiadas)
        pontos = []
        with open(rastro) as f:
            for linha in f:
                seguidor.seguir(linha.rstrip("\n"), amostra, gerador, pontos)
        pontos.append(seguidor.ponto("the end of the run", amostra, gerador))
        if falha is None and seguidor.confirmados() != juizo.total_gravacoes(cenario):
            raise juizo.Falha("the traced session confirmed %d saves, not %d"
                              % (seguidor.confirmados(), juizo.total_gravacoes(cenario)))
        for ponto in pontos:
            ponto.falha = falha
        return pontos, seguidor.sincronizacoes, seguidor.renomeacoes
    finally:
        shutil.rmtree(pasta)


def chave_de(arvore):
    return tuple(sorted(arvore.items()))


def julgar_arvore(programa, cenario, estados, arvore):
    """The indices j of the S_j that a reload of this tree finds, or the juizo.Falha (or
    juizo.MisturaConhecida) that the judgement raised; and, in a session where another program
    changes a file, what this tree lost of that change (None when nothing), which a power loss
    after the change must never leave."""
    pasta = juizo.nova_pasta()
    try:
        juizo.construir(pasta, cenario, arvore)
        perdido = alimentadas.alheio_perdido(pasta, cenario, estados, "alteracao" in cenario)
        try:
            return juizo.avaliar(programa, pasta, estados), perdido
        except juizo.Falha as f:
            return f, perdido
    finally:
        shutil.rmtree(pasta)


def explorar(programa, nome, cenario, amostra, semente, relatorio, opcoes):
    """Explores the session as it runs and, with opcoes.falhas, once more for each of its syncs
    failing once (EIO): what the program confirms after a failed sync must survive a power loss
    too. Returns the crash points, states built, distinct states judged and bad states."""
    gerador = random.Random("%d:%s" % (semente, nome))
    estados = (alimentadas.Estados if "alteracao" in cenario else juizo.Estados)(programa, cenario)
    pontos, sincronizacoes, renomeacoes = rastrear(programa, cenario, amostra, gerador)
    # Each file a save replaces is created under a temporary name and renamed over its own: two
    # crash points at least, besides the end of the run.
    substituicoes = estados.substituicoes()
    juizo.exigir_minimo("renames on the watched folders", renomeacoes, substituicoes)
    piso = 2 * substituicoes + 1
    juizo.exigir_minimo("crash points of the run", len(pontos), piso)
    # Where another program changes a file, the syncs after its change fail in turn: those before
    # it are the "ligacao" session's, and a failed save there would leave the file as no state
    # of this session has it when the change comes.
    a_falhar = [f for f in sincronizacoes if f.apos_alteracao or "alteracao" not in cenario]
    for falha in a_falhar if opcoes.falhas else []:
        pontos_com_falha, _, _ = rastrear(programa, cenario, amostra, gerador, falha)
        for ponto in pontos_com_falha:
            ponto.evento = "%s (with %s #%d failing)" % (ponto.evento, falha.nome, falha.vez)
        pontos += pontos_com_falha
    distintos = {}
    for ponto in pontos:
        for estado in ponto.estados:
            distintos.setdefault(chave_de(estado.arvore), estado.arvore)
    nucleos = len(os.sched_getaffinity(0))
    with concurrent.futures.ThreadPoolExecutor(max_workers=nucleos) as executor:
        futuros = {k: executor.submit(julgar_arvore, programa, cenario, estados, a)
                   for k, a in distintos.items()}
        juizos = {k: f.result() for k, f in futuros.items()}
    construidos = maus = conhecidos = 0
    for ponto in pontos:
        for estado in ponto.estados:
            construidos += 1
            resultado, perdido = juizos[chave_de(estado.arvore)]
            if ponto.alterado and perdido is not None:
                resultado = perdido
            elif isinstance(resultado, list) and max(resultado) >= ponto.confirmados:
                continue
            elif isinstance(resultado, juizo.MisturaConhecida) and ponto.falhadas > 0:
                # The one mix the save leaves: a save carrying several commands' changes, after
                # a failed one, cut between its renames; the reload refuses and copies.
                conhecidos += 1
                continue
            elif isinstance(resultado, list):
                resultado = ("the reload found S_%d, but %d saves had been confirmed"
                             % (max(resultado), ponto.confirmados))
            maus += 1
            if maus <= 20:
                relatorio.append("BAD %s: power lost before %s (%s): %s"
                                 % (nome, ponto.evento, estado.escolha, resultado))
    com_falha = ""
    if opcoes.falhas:
        com_falha = " (%d of them in runs with one of its %d syncs failing once)" % (
            sum(1 for p in pontos if p.falha is not None), len(a_falhar))
    print("%s: %d crash points%s (at least %d in the run, for its %d files replaced), %d states "
          "built, %d distinct states judged, %d bad, %d the one mix left"
          % (nome, len(pontos), com_falha, piso, substituicoes, construidos, len(distintos), maus,
             conhecidos))
    return len(pontos), construidos, len(distintos), maus


def explorar_tudo(programa, amostra, semente, cenarios, opcoes, plantada=False):
    """Explores the scenarios; returns the bad states found, or None when a session broke. In a
    build with a planted fault, bad states are what is expected: a few are shown as examples."""
    totais = [0, 0, 0, 0]
    relatorio = []
    for nome in cenarios:
        cenario = CENARIOS[nome]
        try:
            figuras = explorar(programa, nome, cenario, amostra, semente, relatorio, opcoes)
        except (juizo.Falha, Desconhecida, Ilegivel) as f:
            print("BROKEN %s: %s" % (nome, f))
            return None
        totais = [t + f for t, f in zip(totais, figuras)]
    print("crash points: %d; states built: %d; distinct states judged: %d; bad states: %d"
          % tuple(totais))
    for linha in relatorio[:3] if plantada else relatorio:
        print(("as expected, " if plantada else "") + linha)
    return totais[3]


def construir_plantada(fonte, falha, pasta):
    """A scratch build of the program with the planted fault's header included everywhere."""
    for comando in (["cmake", "--preset", "planted-fault", "-S", fonte, "-B", pasta,
                     "-DCMAKE_CXX_FLAGS=-include " + falha],
                    ["cmake", "--build", pasta, "--target", "hortivante", "-j",
                     str(len(os.sched_getaffinity(0)))]):
        r = subprocess.run(comando, capture_output=True, text=True)
        if r.returncode != 0:
            raise juizo.Falha("the scratch build failed:\n%s%s" % (r.stdout[-3000:], r.stderr))
    return os.path.join(pasta, "hortivante")


def provar_com_plantadas(amostra, semente, cenarios, opcoes):
    fonte = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    pasta_falhas = os.path.join(fonte, "tests", "falhas_plantadas")
    vistas = True
    for falha in sorted(os.listdir(pasta_falhas)):
        print("planted fault %s:" % falha)
        construcao = tempfile.mkdtemp(prefix="hortivante-plantada-")
        try:
            programa = construir_plantada(fonte, os.path.join(pasta_falhas, falha), construcao)
            maus = explorar_tudo(programa, amostra, semente, cenarios, opcoes, plantada=True)
        except juizo.Falha as f:
            print("BROKEN %s" % f)
            maus = None
        finally:
            shutil.rmtree(construcao)
        if maus:
            print("planted fault %s: found" % falha)
        else:
            print("planted fault %s: NOT FOUND" % falha)
            vistas = False
    return 0 if vistas else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("programa", nargs="?")
    parser.add_argument("--amostra", type=int, default=256)
    parser.add_argument("--semente", type=int, default=SEMENTE)
    parser.add_argument("--plantadas", action="store_true")
    parser.add_argument("--falhas", action="store_true",
                        help="explore each session once more for each of its syncs failing once")
    parser.add_argument("--cenario", action="append", choices=sorted(CENARIOS),
                        help="explore only this scenario (repeatable; default all)")
    argumentos = parser.parse_args()
    if (argumentos.programa is None) == (not argumentos.plantadas):
        parser.print_usage()
        return 2
    if shutil.which("strace") is None:
        print("strace not found: install Debian's package strace")
        return 2
    print("seed %d, at most %d states per crash point" % (argumentos.semente, argumentos.amostra))
    cenarios = argumentos.cenario or list(CENARIOS)
    if argumentos.plantadas:
        return provar_com_plantadas(argumentos.amostra, argumentos.semente, cenarios, argumentos)
    programa = os.path.abspath(argumentos.programa)
    if not os.access(programa, os.X_OK):
        print("%s is not a built program: build it first (see docs/robustness.md)" % programa)
        return 2
    maus = explorar_tudo(programa, argumentos.amostra, argumentos.semente, cenarios, argumentos)
    return 1 if maus is None or maus else 0


if __name__ == "__main__":
    sys.exit(main())
