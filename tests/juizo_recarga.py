# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""The sessions that the robustness sweeps run, and the one judgement that all of them apply.

A session is a data folder and a list of commands, each marked with whether it saves. Its states
S_0 ... S_n are the three data files after each save: S_0 is what a run that ends at once leaves,
S_k what a run whose input ends after the k-th saving command leaves (the end of the input saves
once more, the same tables). After a crash, a kill or a failed save, the judgement looks at what a
reload sees:

- each data file, read through its links, holds byte for byte that file of some S_k (or, in a
  session whose load copies a file, its original bytes): never a torn, cut or zero-filled file;
- a fresh run that loads the folder and leaves at once ends with status 0 and warns about
  nothing, unless a file still holds the original that its load copies;
- the files that run leaves are those of exactly one S_j, never a mix of two commands, with j at
  least the number of saves confirmed ("Dados guardados com sucesso!") before the crash;
- the original bytes of a file that loading copies are still on disk: in the data file or in a
  whole copy beside it; every copy on disk is whole;
- a data file that was a symbolic link is still that link, before the reload and after it.

One outcome of the judgement stands apart, MisturaConhecida: the reload refused records and kept
a whole copy of their file. That is the one mix a save leaves open (a save that carries several
commands' changes, after an earlier save failed, stopped between its renames); the tools that
know when a run is such a save excuse it there and nowhere else.

The two sessions of changing commands start from an example data set of exemplos/, which the
C++ tests and the fuzz targets share. Python standard library only; every folder made here is
removed again.
"""

import os
import re
import shutil
import subprocess
import tempfile

FICHEIROS = ("plantas.csv", "regas.csv", "tarefas.csv")
SUCESSO = "Dados guardados com sucesso!"
# What each save or copy prints, in order: one of these per operation.
MENSAGENS = re.compile(r"(Dados guardados com sucesso!|Erro ao [^\n]*|Aviso: cópia [^\n]*)")
TEMPORARIO = re.compile(r".*\.tmp(\.\d+)?$")
# What a load prints when it keeps a copy of a file whose records it refused.
COPIA_FEITA = "Aviso: cópia do ficheiro original guardada em "
EXEMPLOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "exemplos")


def exemplo(conjunto):
    """The three files of an example data set of exemplos/, name -> text."""
    ficheiros = {}
    for nome in FICHEIROS:
        with open(os.path.join(EXEMPLOS, conjunto, nome), "rb") as f:
            ficheiros[nome] = f.read().decode()
    return ficheiros


# The Rosa is due for water; the basil was watered today.
INICIAIS = exemplo("rosa_por_regar")

# Every kind of changing command, one after another: a watering that moves a plant's last-watering
# day (plants and waterings change), adding a plant (plants), watering a plant for the first time
# on the day it was added (waterings only), a listing (no save), creating and completing a task
# (tasks), a refused plant (a save that changes nothing), and leaving.
COMANDOS_SESSAO = [
    ("3\n1 250\n", True),
    ("2\n3\nSalsa\nPetroselinum crispum\n01/03/2026\n2\n", True),
    ("3\n3 100\n", True),
    ("1\n", False),
    ("6\nMondar a horta\n130\n", True),
    ("7\n2\n", True),
    ("2\n1\nRepetida\nOutra\n01/01/2026\n1\n", True),
    ("8\n", True),
]

# Each scenario: the folders under the working directory, the files in them, the symbolic links,
# and the session. The data folder is always "data".
CENARIOS = {
    "sessao": {
        "pastas": ["data"],
        "ficheiros": {"data/" + nome: texto for nome, texto in INICIAIS.items()},
        "ligacoes": {},
        "comandos": COMANDOS_SESSAO,
    },
    # The plants file is a link into another folder (a synced folder, say): its saves go there.
    "ligacao": {
        "pastas": ["data", "sincronizada"],
        "ficheiros": {"sincronizada/plantas.csv": INICIAIS["plantas.csv"],
                      "data/regas.csv": INICIAIS["regas.csv"],
                      "data/tarefas.csv": INICIAIS["tarefas.csv"]},
        "ligacoes": {"data/plantas.csv": "../sincronizada/plantas.csv"},
        "comandos": COMANDOS_SESSAO,
    },
    # Two working folders whose data files all link into one shared folder: the saves of the
    # one that runs go there, through links, and the other's data folder names the same files.
    "partilhada": {
        "pastas": ["data", "partilhada", "outra/data"],
        "ficheiros": {"partilhada/" + nome: texto for nome, texto in INICIAIS.items()},
        "ligacoes": dict([("data/" + nome, "../partilhada/" + nome) for nome in FICHEIROS] +
                         [("outra/data/" + nome, "../../partilhada/" + nome)
                          for nome in FICHEIROS]),
        "comandos": COMANDOS_SESSAO,
    },
    # A first run: no data file yet, so the saves create them.
    "pasta_vazia": {
        "pastas": ["data"],
        "ficheiros": {},
        "ligacoes": {},
        "comandos": [("2\n1\nRosa\nRosa sp\n10/05/2026\n3\n", True), ("3\n1 250\n", True),
                     ("6\nPodar\n120\n", True), ("8\n", True)],
    },
    # Loading refuses a repeated plant, so it copies the plants file before the first save.
    "copia_ao_carregar": {
        "pastas": ["data"],
        "ficheiros": {
            "data/plantas.csv": ("1,Rosa,Rosa sp,10/05/2026,3,96\n"
                                 "1,Repetida,Outra,01/01/2026,1,100\n"),
            "data/regas.csv": "1,1,96,500\n",
            "data/tarefas.csv": "1,Podar,20,0\n",
        },
        "ligacoes": {},
        "comandos": [("3\n1 100\n", True), ("8\n", True)],
    },
}


class Falha(Exception):
    pass


class MisturaConhecida(Falha):
    """The reload refused records and kept a whole copy of their file: a mix of two commands'
    files, made visible and kept, not silent. Where the one mix that a save leaves open can
    happen, the sweeps excuse it; anywhere else it is a Falha like any other."""


def entrada_de(cenario, ate=None):
    return "".join(c for c, _ in cenario["comandos"][:ate])


def total_gravacoes(cenario):
    return sum(1 for _, grava in cenario["comandos"] if grava)


def nova_pasta():
    return os.path.realpath(tempfile.mkdtemp(prefix="hortivante-robustez-"))


def construir(pasta, cenario, arvore=None):
    """Lays out the scenario's folders and links under pasta, with the files of arvore (relative
    path -> bytes) or else the scenario's own files."""
    for nome in cenario["pastas"]:
        os.makedirs(os.path.join(pasta, nome), exist_ok=True)
    if arvore is None:
        arvore = {nome: texto.encode() for nome, texto in cenario["ficheiros"].items()}
    for nome, alvo in cenario["ligacoes"].items():
        if nome not in arvore:
            os.symlink(alvo, os.path.join(pasta, nome))
    for nome, conteudo in arvore.items():
        caminho = os.path.join(pasta, nome)
        if isinstance(conteudo, tuple):  # ("ligacao", target)
            os.symlink(conteudo[1], caminho)
        else:
            with open(caminho, "wb") as f:
                f.write(conteudo)


def preparar(cenario):
    pasta = nova_pasta()
    try:
        construir(pasta, cenario)
    except BaseException:
        shutil.rmtree(pasta)
        raise
    return pasta


def executar(programa, pasta, entrada, strace=None, ambiente=None):
    comando = [programa] if strace is None else ["strace", "-qq"] + strace + ["--", programa]
    return subprocess.run(comando, cwd=pasta, input=entrada.encode(), capture_output=True,
                          timeout=120, env=ambiente)


def dados_de(pasta):
    """The three data files as a reload reads them (links followed); None for a missing one."""
    dados = {}
    for nome in FICHEIROS:
        try:
            with open(os.path.join(pasta, "data", nome), "rb") as f:
                dados[nome] = f.read()
        except FileNotFoundError:
            dados[nome] = None
    return dados


def pastas_finais(pasta, cenario):
    """The folders that hold the data files once links are followed, the data folder first."""
    pastas = [os.path.join(pasta, "data")]
    for nome in FICHEIROS:
        final = os.path.dirname(os.path.realpath(os.path.join(pasta, "data", nome)))
        if final not in pastas:
            pastas.append(final)
    return pastas


def temporarios(pasta, cenario):
    """Temporary files left in the data folders."""
    restos = []
    for p in pastas_finais(pasta, cenario):
        restos += [os.path.join(os.path.relpath(p, pasta), n) for n in sorted(os.listdir(p))
                   if TEMPORARIO.fullmatch(n)]
    return restos


def copias_de(pasta, cenario, nome):
    """The bytes of every whole copy of a data file, in the data folder or beside its final file."""
    copias = []
    for p in pastas_finais(pasta, cenario):
        for n in sorted(os.listdir(p)):
            if re.fullmatch(re.escape(nome) + r"\.bak(\.\d+)?", n):
                with open(os.path.join(p, n), "rb") as f:
                    copias.append(f.read())
    return copias


class Estados:
    """S_0 ... S_n of a scenario, and what the judgement allows of each file."""

    def __init__(self, programa, cenario):
        self.cenario = cenario
        self.lista = []
        saves = [i + 1 for i, (_, grava) in enumerate(cenario["comandos"]) if grava]
        for ate in [0] + saves:
            pasta = preparar(cenario)
            try:
                r = executar(programa, pasta, entrada_de(cenario, ate))
                if r.returncode != 0:
                    raise Falha("the run that ends after command %d ended with %d:\n%s"
                                % (ate, r.returncode, r.stdout.decode(errors="replace")))
                self.lista.append(dados_de(pasta))
            finally:
                shutil.rmtree(pasta)
        iniciais = dados_de_cenario(cenario)
        # A file whose initial bytes no save writes is one that loading copies.
        self.originais = {n: iniciais[n] for n in FICHEIROS if iniciais[n] is not None
                          and all(s[n] != iniciais[n] for s in self.lista)}
        self.permitidos = {n: {s[n] for s in self.lista} | {iniciais[n]} for n in FICHEIROS}

    def indices_de(self, dados):
        return [j for j, s in enumerate(self.lista) if s == dados]

    def copias_validas(self, nome):
        """What a whole copy of this data file may hold."""
        return {self.originais.get(nome)}

    def substituicoes(self):
        """How many times the session's saves, in turn from its first files to S_n, replace a
        data file with other bytes: each is a file written under a temporary name and renamed
        over its own, calls that any trace of the session must show."""
        anteriores = dados_de_cenario(self.cenario)
        total = 0
        for estado in self.lista[1:]:
            total += sum(1 for n in FICHEIROS if estado[n] != anteriores[n])
            anteriores = estado
        return total


def exigir_minimo(o_que, achados, minimo):
    """Raises Falha when a check found fewer of its points than its session must give: a reader
    of traces that recognised too little would otherwise try nothing and report nothing bad."""
    if achados < minimo:
        raise Falha("%s: %d, fewer than the %d the session must give; the trace was not read in "
                    "full" % (o_que, achados, minimo))


def dados_de_cenario(cenario):
    dados = {}
    for nome in FICHEIROS:
        caminho = "data/" + nome
        alvo = cenario["ligacoes"].get(caminho)
        if alvo is not None:
            caminho = os.path.normpath(os.path.join("data", alvo))
        texto = cenario["ficheiros"].get(caminho)
        dados[nome] = None if texto is None else texto.encode()
    return dados


def mostrar(conteudo):
    if conteudo is None:
        return "absent"
    return repr(conteudo if len(conteudo) <= 120 else conteudo[:120] + b"...")


def verificar_ligacoes(pasta, cenario):
    for nome, alvo in cenario["ligacoes"].items():
        caminho = os.path.join(pasta, nome)
        if not os.path.islink(caminho) or os.readlink(caminho) != alvo:
            raise Falha("%s is no longer the link to %s" % (nome, alvo))


def avaliar(programa, pasta, estados, ambiente=None):
    """Judges the folder as a reload sees it, running the program on it (which changes it).
    Returns the indices j of the states S_j that the reload found; raises Falha when what it
    found is torn, a mix, lost a copy's original or a link, and MisturaConhecida when the mix is
    one that the reload refused and copied."""
    cenario = estados.cenario
    verificar_ligacoes(pasta, cenario)
    encontrados = dados_de(pasta)
    for nome in FICHEIROS:
        if encontrados[nome] not in estados.permitidos[nome]:
            raise Falha("data/%s is torn, cut or holds another session's bytes: %s"
                        % (nome, mostrar(encontrados[nome])))
    for nome in FICHEIROS:
        for copia in copias_de(pasta, cenario, nome):
            if copia not in estados.copias_validas(nome):
                raise Falha("a copy of data/%s is not its whole original: %s"
                            % (nome, mostrar(copia)))
    por_copiar = [n for n, original in estados.originais.items() if encontrados[n] == original]
    for nome, original in estados.originais.items():
        if nome not in por_copiar and original not in copias_de(pasta, cenario, nome):
            raise Falha("the original of data/%s is neither in it nor in a whole copy" % nome)
    r = executar(programa, pasta, "8\n", ambiente=ambiente)
    saida = r.stdout.decode(errors="replace")
    if r.returncode != 0 or r.stderr:
        raise Falha("the reload ended with %d:\n%s%s"
                    % (r.returncode, saida, r.stderr.decode(errors="replace")))
    if not por_copiar and ("Aviso" in saida or "Erro" in saida):
        excecao = MisturaConhecida if COPIA_FEITA in saida else Falha
        raise excecao("the reload did not load in full:\n%s" % saida[:2000])
    verificar_ligacoes(pasta, cenario)
    indices = estados.indices_de(dados_de(pasta))
    if not indices:
        raise Falha("the reload found no state of the session, a mix: %s"
                    % ", ".join("%s %s" % (n, mostrar(encontrados[n])) for n in FICHEIROS))
    return indices


def julgar(programa, pasta, estados, confirmados, ambiente=None):
    """avaliar, and the state found must be S_j with j >= confirmados."""
    indices = avaliar(programa, pasta, estados, ambiente)
    if max(indices) < confirmados:
        raise Falha("the reload found S_%d, but %d saves had been confirmed"
                    % (max(indices), confirmados))
    return indices
