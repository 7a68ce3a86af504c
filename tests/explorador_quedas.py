#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Explores the states that a power loss could leave the data files in, at every point of a session.

Usage: tests/explorador_quedas.py [--amostra N] [--semente S] [--cenario NAME...] PROGRAM
       tests/explorador_quedas.py [--amostra N] [--semente S] [--cenario NAME...] --plantadas

Each scenario of juizo_recarga runs once under strace, which records every file-system call on
the data folder and on the folder of a linked data file, with the bytes of every write. Replaying
that trace against a model of a disk gives, before each call and after the last, the states the
disk could hold if power failed there. The model is weak on purpose:

- data written to a file and not yet covered by an fsync or fdatasync of that file may be lost,
  kept, kept in part (a prefix of what was written since), or the file may have its new size with
  zero bytes where that data would be;
- creations, renames and removals in a folder not yet covered by an fsync of that folder may be
  lost: in each folder a prefix of them survives (they persist in their own order, so a rename is
  never seen before the creation it moves), each folder independently of the others and of the
  data;
- what an fsync of a file or of a folder covered before the power failed is kept.

Every combination of those choices at a crash point is built when there are at most N of them
(default 256), else N drawn at random from the seed S (printed; default fixed). Each distinct
state is laid out as a real folder and judged as juizo_recarga judges a reload, with the saves
confirmed on standard output before the crash point as the least state the reload may find.

With --falhas the session runs once more for each of its syncs (of a file or of a folder), that
sync failing once with EIO, and each of those runs is explored too: what the program confirms
after a failed sync must survive a power loss as well.

Prints how many crash points, states built and distinct states judged, and each bad state. Exits
1 on a bad state. With --plantadas it proves itself instead: it makes a scratch build of this
checkout for each fault in tests/falhas_plantadas/ (a header included into every source file),
explores each, and exits 1 unless every one of them shows bad states.
"""

import argparse
import concurrent.futures
import dataclasses
import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile

# The modules beside this one are imported without leaving compiled copies in the source tree.
sys.dont_write_bytecode = True
import juizo_recarga as juizo
from rastro_strace import Ilegivel, cadeia, chamada, descritor

CHAMADAS = ["openat", "creat", "write", "pwrite64", "writev", "fsync", "fdatasync", "close",
            "rename", "renameat", "renameat2", "unlink", "unlinkat", "ftruncate", "truncate",
            "link", "linkat", "symlink", "symlinkat", "mkdir", "mkdirat", "rmdir",
            "sync_file_range", "fchmod", "fchown"]
SEMENTE = 20260411


class Desconhecida(Exception):
    """A call on a watched folder that the model does not cover."""


@dataclasses.dataclass(frozen=True)
class Sincronizacao:
    """A sync that the session made on a watched file or folder: the call's name and which of
    the run's calls of that name it was (K, as strace's inject=...:when=K counts)."""
    nome: str
    vez: int
    de_pasta: bool


@dataclasses.dataclass
class EstadoPossivel:
    """A tree the disk may hold after a power failure (relative path -> bytes, or
    ("ligacao", target) for a link), and the model's choices that made it."""
    arvore: dict
    escolha: str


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


class Inode:
    def __init__(self, conteudo=b""):
        self.atual = bytearray(conteudo)
        self.persistido = bytes(conteudo)
        self.pendente = []  # (offset, bytes) written since the last sync, in order

    def escrever(self, posicao, dados):
        if posicao > len(self.atual):
            self.atual.extend(b"\0" * (posicao - len(self.atual)))
        self.atual[posicao:posicao + len(dados)] = dados
        self.pendente.append((posicao, bytes(dados)))

    def truncar(self, tamanho):
        del self.atual[tamanho:]
        self.atual.extend(b"\0" * (tamanho - len(self.atual)))
        self.pendente.append(("tamanho", tamanho))

    def sincronizar(self):
        self.persistido = bytes(self.atual)
        self.pendente = []

    def opcoes(self):
        """What the disk may hold of this file after a power failure: the choices of the model."""
        if not self.pendente:
            return ["persistido"]
        escritos = sum(len(d) for p, d in self.pendente if p != "tamanho")
        cortes = {1, escritos // 2, escritos - 1}
        linhas = [i + 1 for i, c in enumerate(b"".join(d for p, d in self.pendente
                                                       if p != "tamanho")) if c == 0x0A]
        cortes |= set(linhas[:1] + linhas[-2:])
        cortes = sorted(c for c in cortes if 0 < c < escritos)
        return ["persistido", "atual", "zeros"] + [("prefixo", c) for c in cortes]

    def conteudo(self, opcao):
        if opcao == "persistido":
            return self.persistido
        if opcao == "atual":
            return bytes(self.atual)
        resultado = bytearray(self.persistido)
        if opcao == "zeros":
            # The new size reached the disk, the data did not.
            resultado.extend(b"\0" * max(0, len(self.atual) - len(resultado)))
            del resultado[len(self.atual):]
            for p, d in self.pendente:
                if p != "tamanho":
                    resultado[p:p + len(d)] = b"\0" * len(d)
            return bytes(resultado[:len(self.atual)])
        restantes = opcao[1]
        for p, d in self.pendente:
            if restantes <= 0:
                break
            if p == "tamanho":
                del resultado[d:]
                resultado.extend(b"\0" * (d - len(resultado)))
                continue
            parte = d[:restantes]
            restantes -= len(parte)
            if p > len(resultado):
                resultado.extend(b"\0" * (p - len(resultado)))
            resultado[p:p + len(parte)] = parte
        return bytes(resultado)


class Disco:
    """The model: folders of names (each a file or a link), what each folder has on disk, and
    the operations on it not yet synced."""

    def __init__(self, raiz, vigiadas):
        self.raiz = raiz
        self.vigiadas = vigiadas
        self.nomes = {}       # (folder, name) -> Inode or ("ligacao", target): as the kernel has it
        self.persistidos = {}  # the same, as the disk has it after the last sync of each folder
        self.pendentes = {p: [] for p in vigiadas}  # folder -> operations since its last sync
        self.descritores = {}  # number -> [Inode or folder, offset]

    def vigiada(self, pasta):
        return pasta in self.vigiadas

    def carregar(self, cenario):
        for nome, texto in cenario["ficheiros"].items():
            self._semear(nome, Inode(texto.encode()))
        for nome, alvo in cenario["ligacoes"].items():
            self._semear(nome, ("ligacao", alvo))

    def _semear(self, relativo, coisa):
        pasta, nome = os.path.split(os.path.join(self.raiz, relativo))
        self.nomes[(pasta, nome)] = coisa
        self.persistidos[(pasta, nome)] = coisa

    def _operar(self, pasta, operacao):
        aplicar(self.nomes, operacao)
        self.pendentes[pasta].append(operacao)

    def abrir(self, chave, criar, truncar, numero, acrescentar):
        pasta, nome = chave
        inode = self.nomes.get(chave)
        if inode is None:
            if not criar:
                raise Desconhecida("opened a file the model does not know: %s" % nome)
            inode = Inode()
            self._operar(pasta, ("criar", chave, inode))
        if isinstance(inode, tuple):
            raise Desconhecida("opened a link without following it: %s" % nome)
        if truncar and inode.atual:
            inode.truncar(0)
        self.descritores[numero] = [inode, len(inode.atual) if acrescentar else 0]

    def abrir_pasta(self, pasta, numero):
        self.descritores[numero] = [pasta, 0]

    def escrever(self, numero, dados, posicao=None):
        entrada = self.descritores.get(numero)
        if entrada is None:
            return
        inode = entrada[0]
        if posicao is None:
            inode.escrever(entrada[1], dados)
            entrada[1] += len(dados)
        else:
            inode.escrever(posicao, dados)

    def truncar(self, numero, tamanho):
        entrada = self.descritores.get(numero)
        if entrada is not None:
            entrada[0].truncar(tamanho)

    def sincronizar(self, numero):
        entrada = self.descritores.get(numero)
        if entrada is None:
            return
        if isinstance(entrada[0], Inode):
            entrada[0].sincronizar()
            return
        pasta = entrada[0]
        for operacao in self.pendentes[pasta]:
            aplicar(self.persistidos, operacao)
        self.pendentes[pasta] = []

    def fechar(self, numero):
        self.descritores.pop(numero, None)

    def renomear(self, origem, destino):
        if origem[0] != destino[0]:
            raise Desconhecida("a rename across folders: %s -> %s" % (origem, destino))
        self._operar(origem[0], ("renomear", origem, destino))

    def remover(self, chave):
        self._operar(chave[0], ("remover", chave))

    def estados(self, amostra, gerador):
        """The trees the disk may hold after a power failure now: the choices of every folder with
        operations pending and every file with data pending, all of them or a sample."""
        pastas = [p for p in sorted(self.pendentes) if self.pendentes[p]]
        inodes = []
        for coisa in list(self.nomes.values()) + list(self.persistidos.values()):
            if isinstance(coisa, Inode) and coisa.pendente and coisa not in inodes:
                inodes.append(coisa)
        for p in pastas:
            for operacao in self.pendentes[p]:
                if operacao[0] == "criar" and operacao[2].pendente and operacao[2] not in inodes:
                    inodes.append(operacao[2])
        eixos = [range(len(self.pendentes[p]) + 1) for p in pastas]
        eixos += [inode.opcoes() for inode in inodes]
        total = 1
        for eixo in eixos:
            total *= len(eixo)
        if total <= amostra:
            escolhas = list(itertools.product(*eixos))
        else:
            # Always the two ends: nothing unsynced survived, everything did.
            escolhas = [tuple(e[0] for e in eixos), tuple(e[-1] if i < len(pastas) else "atual"
                                                          for i, e in enumerate(eixos))]
            while len(escolhas) < amostra:
                escolhas.append(tuple(gerador.choice(list(e)) for e in eixos))
        for escolha in escolhas:
            nomes = dict(self.persistidos)
            for p, quantas in zip(pastas, escolha):
                for operacao in self.pendentes[p][:quantas]:
                    aplicar(nomes, operacao)
            opcoes = dict(zip(inodes, escolha[len(pastas):]))
            arvore = {}
            for (pasta, nome), coisa in nomes.items():
                relativo = os.path.relpath(os.path.join(pasta, nome), self.raiz)
                if isinstance(coisa, tuple):
                    arvore[relativo] = coisa
                else:
                    arvore[relativo] = coisa.conteudo(opcoes.get(coisa, "persistido"))
            yield EstadoPossivel(arvore, descrever_escolha(
                [(p, len(self.pendentes[p])) for p in pastas], escolha,
                [self.nome_de(i) for i in inodes], self.raiz))

    def nome_de(self, inode):
        for (pasta, nome), coisa in list(self.nomes.items()) + list(self.persistidos.items()):
            if coisa is inode:
                return os.path.relpath(os.path.join(pasta, nome), self.raiz)
        return "an unnamed file"


OPCOES = {"persistido": "its unsynced data lost", "atual": "its unsynced data kept",
          "zeros": "its new size, zero-filled"}


def aplicar(nomes, operacao):
    if operacao[0] == "criar":
        nomes.setdefault(operacao[1], operacao[2])
    elif operacao[0] == "renomear":
        coisa = nomes.pop(operacao[1], None)
        if coisa is not None:
            nomes[operacao[2]] = coisa
    elif operacao[0] == "remover":
        nomes.pop(operacao[1], None)


def descrever_escolha(pastas, escolha, nomes, raiz):
    partes = ["%s/ kept %d of its %d unsynced operations" % (os.path.relpath(p, raiz), n, total)
              for (p, total), n in zip(pastas, escolha)]
    partes += ["%s: %s" % (nome, OPCOES[o] if isinstance(o, str)
                           else "the first %d bytes of its unsynced data kept" % o[1])
               for nome, o in zip(nomes, escolha[len(pastas):])]
    return "; ".join(partes) or "nothing unsynced"


class Rastro:
    """The session's calls on the watched folders, replayed into a Disco; before each call, and
    after the last, the crash points with the saves confirmed so far."""

    def __init__(self, pasta, cenario, vigiadas):
        self.disco = Disco(pasta, vigiadas)
        self.disco.carregar(cenario)
        self.saida = b""
        self.vezes = {}  # call name -> how many the run has made, as strace counts for inject
        self.sincronizacoes = []  # every Sincronizacao on a watched file or folder

    def ponto(self, evento, amostra, gerador):
        return PontoDeQueda(evento, self.confirmados(), self.falhadas(),
                            list(self.disco.estados(amostra, gerador)))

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
        evento = self.evento(nome, argumentos, retorno)
        if evento is None:
            return
        if nome in ("fsync", "fdatasync"):
            numero = descritor(argumentos[0]).numero
            pasta = not isinstance(self.disco.descritores[numero][0], Inode)
            self.sincronizacoes.append(Sincronizacao(nome, self.vezes[nome], pasta))
        pontos.append(self.ponto(evento, amostra, gerador))
        self.aplicar(nome, argumentos, retorno)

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
        elif nome in ("unlink", "unlinkat"):
            disco.remover(self.caminhos(nome, argumentos)[0])


def rastrear(programa, cenario, amostra, gerador, falha=None):
    """Runs the session under strace and returns its PontoDeQueda list and the Sincronizacao list
    of the syncs it made on watched files and folders. With falha, one of those, the K-th call of
    that name fails once with EIO."""
    pasta = juizo.preparar(cenario)
    try:
        rastro = os.path.join(pasta, "rastro")
        injecao = ([] if falha is None
                   else ["-e", "inject=%s:error=EIO:when=%d" % (falha.nome, falha.vez)])
        r = juizo.executar(programa, pasta, juizo.entrada_de(cenario),
                           ["-y", "-xx", "-s", "1048576", "-e", "trace=" + ",".join(CHAMADAS),
                            "-o", rastro] + injecao)
        if r.returncode not in ((0,) if falha is None else (0, 1)):
            raise juizo.Falha("the traced session ended with %d" % r.returncode)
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
        return pontos, seguidor.sincronizacoes
    finally:
        shutil.rmtree(pasta)


def chave_de(arvore):
    return tuple(sorted(arvore.items()))


def julgar_arvore(programa, cenario, estados, arvore):
    """The indices j of the S_j that a reload of this tree finds, or the juizo.Falha (or
    juizo.MisturaConhecida) that the judgement raised."""
    pasta = juizo.nova_pasta()
    try:
        juizo.construir(pasta, cenario, arvore)
        return juizo.avaliar(programa, pasta, estados)
    except juizo.Falha as f:
        return f
    finally:
        shutil.rmtree(pasta)


def explorar(programa, nome, cenario, amostra, semente, relatorio, opcoes):
    """Explores the session as it runs and, with opcoes.falhas, once more for each of its syncs
    failing once (EIO): what the program confirms after a failed sync must survive a power loss
    too. Returns the crash points, states built, distinct states judged and bad states."""
    gerador = random.Random("%d:%s" % (semente, nome))
    estados = juizo.Estados(programa, cenario)
    pontos, sincronizacoes = rastrear(programa, cenario, amostra, gerador)
    for falha in sincronizacoes if opcoes.falhas else []:
        pontos_com_falha, _ = rastrear(programa, cenario, amostra, gerador, falha)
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
            resultado = juizos[chave_de(estado.arvore)]
            if isinstance(resultado, list) and max(resultado) >= ponto.confirmados:
                continue
            if isinstance(resultado, juizo.MisturaConhecida) and ponto.falhadas > 0:
                # The one mix the save leaves: a save carrying several commands' changes, after
                # a failed one, cut between its renames; the reload refuses and copies.
                conhecidos += 1
                continue
            if isinstance(resultado, list):
                resultado = ("the reload found S_%d, but %d saves had been confirmed"
                             % (max(resultado), ponto.confirmados))
            maus += 1
            if maus <= 20:
                relatorio.append("BAD %s: power lost before %s (%s): %s"
                                 % (nome, ponto.evento, estado.escolha, resultado))
    com_falha = ""
    if opcoes.falhas:
        com_falha = " (%d of them in runs with one of its %d syncs failing once)" % (
            sum(1 for p in pontos if p.falha is not None), len(sincronizacoes))
    print("%s: %d crash points%s, %d states built, %d distinct states judged, %d bad, %d the one "
          "mix left" % (nome, len(pontos), com_falha, construidos, len(distintos), maus,
                        conhecidos))
    return len(pontos), construidos, len(distintos), maus


def explorar_tudo(programa, amostra, semente, cenarios, opcoes, plantada=False):
    """Explores the scenarios; returns the bad states found, or None when a session broke. In a
    build with a planted fault, bad states are what is expected: a few are shown as examples."""
    totais = [0, 0, 0, 0]
    relatorio = []
    for nome in cenarios:
        cenario = juizo.CENARIOS[nome]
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
    parser.add_argument("--cenario", action="append", choices=sorted(juizo.CENARIOS),
                        help="explore only this scenario (repeatable; default all)")
    argumentos = parser.parse_args()
    if (argumentos.programa is None) == (not argumentos.plantadas):
        parser.print_usage()
        return 2
    if shutil.which("strace") is None:
        print("strace not found: install Debian's package strace")
        return 2
    print("seed %d, at most %d states per crash point" % (argumentos.semente, argumentos.amostra))
    cenarios = argumentos.cenario or list(juizo.CENARIOS)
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
