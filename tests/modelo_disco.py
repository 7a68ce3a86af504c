# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""A model of a disk that a power failure may cut short, for explorador_quedas.

A Disco takes the file-system calls of a run, in order, and gives at any point the states the
disk could hold if power failed there. The model is weak on purpose:

- data written to a file and not yet covered by an fsync or fdatasync of that file may be lost,
  kept, kept in part (a prefix of what was written since), or the file may have its new size with
  zero bytes where that data would be;
- creations, renames and removals in a folder not yet covered by an fsync of that folder may be
  lost: in each folder a prefix of them survives (they persist in their own order, so a rename is
  never seen before the creation it moves), each folder independently of the others and of the
  data;
- what an fsync of a file or of a folder covered before the power failed is kept.

Python standard library only.
"""

import dataclasses
import itertools
import os


class Desconhecida(Exception):
    """A call on a watched folder that the model does not cover."""




@dataclasses.dataclass
class EstadoPossivel:
    """A tree the disk may hold after a power failure (relative path -> bytes, or
    ("ligacao", target) for a link), and the model's choices that made it."""
    arvore: dict
    escolha: str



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

    def acrescentar_alheio(self, relativo, dados):
        """Another program appends dados to the file at relativo (its links followed) and makes
        them durable: the kernel's copy and the disk's both hold them."""
        chave = os.path.split(os.path.join(self.raiz, relativo))
        coisa = self.nomes.get(chave)
        while isinstance(coisa, tuple):
            chave = os.path.split(os.path.normpath(os.path.join(chave[0], coisa[1])))
            coisa = self.nomes.get(chave)
        if coisa is None or coisa.pendente:
            raise Desconhecida("another program's change to a file the model does not hold "
                               "synced: %s" % relativo)
        coisa.escrever(len(coisa.atual), dados)
        coisa.sincronizar()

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
