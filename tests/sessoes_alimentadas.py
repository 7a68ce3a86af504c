# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""The sessions of the sweep of every call, and their runs with standard input fed one line at a
time.

A run's standard input is a pipe, and each line is given only once the program has taken the one
before and sleeps in its wait for input (/proc/PID/syscall, x86-64): every read of standard input
is then a wait for one answer, and a signal there arrives while the program waits. A session may
have another program change one of its files while the program waits for a given line. A run may
also be paused once, where strace stops the program with SIGSTOP (Parada): something is done
while it cannot run, and it is continued. Estados are the session's states, from runs fed the
same way, and what a run whose input ends after each line leaves. Python standard library only.
"""

import dataclasses
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import termios
import threading
import time

sys.dont_write_bytecode = True
import juizo_recarga as juizo

# Syscall numbers (x86-64) of the waits for standard input.
ESPERAS = {"0", "7", "23", "270", "271"}

TAREFA_ALHEIA = "9,Tarefa de outro programa,200,0\n"

# What strace writes once the SIGSTOP it delivered has stopped the program (-e inject=NAME:
# signal=SIGSTOP:when=N): it then holds the program stopped until a SIGCONT.
PARADO = "--- stopped by SIGSTOP ---"


def _danificada():
    iniciais = juizo.INICIAIS
    return {
        "pastas": ["data", "partilha"],
        "ficheiros": {
            "data/plantas.csv": iniciais["plantas.csv"] + "2,Repetida,Outra,01/01/2026,1,100\n",
            "partilha/regas.csv": iniciais["regas.csv"],
            "data/tarefas.csv": iniciais["tarefas.csv"],
        },
        "ligacoes": {"data/regas.csv": "../partilha/regas.csv"},
        "comandos": juizo.COMANDOS_SESSAO,
        # path -> (mode, {attribute: value}, ACL entries for setfacl)
        "atributos": {"data/plantas.csv": (0o640, {"user.horta": b"plantas"}, "u:nobody:r"),
                      "partilha/regas.csv": (0o600, {"user.horta": b"regas"}, "u:nobody:r"),
                      "data/tarefas.csv": (0o644, {"user.horta": b"tarefas"}, "u:nobody:rw")},
        # Another program appends a task before this line of the input is given.
        "alteracao": {"antes_da_linha": 10, "ficheiro": "data/tarefas.csv",
                      "acrescento": TAREFA_ALHEIA},
    }


CENARIOS = {"sessao": juizo.CENARIOS["sessao"], "danificada": _danificada()}


def varias_respostas(linha):
    """Whether an input line holds several answers: numbers apart, each of which the menu's
    integer scans take in turn ("3 100" at "ID da planta: " answers the amount too)."""
    return re.fullmatch(r"[-+]?\d+([ \t]+[-+]?\d+)+\n?", linha) is not None


def linhas_de(cenario):
    return [l + "\n" for l in juizo.entrada_de(cenario).split("\n")[:-1]]


def preparar(cenario):
    pasta = juizo.preparar(cenario)
    for caminho, (modo, atributos, acl) in cenario.get("atributos", {}).items():
        completo = os.path.join(pasta, caminho)
        for nome, valor in atributos.items():
            os.setxattr(completo, nome, valor)
        subprocess.run(["setfacl", "-m", acl, completo], check=True)
        os.chmod(completo, modo)
    return pasta


def alterar(pasta, alteracao):
    with open(os.path.join(pasta, alteracao["ficheiro"]), "a") as f:
        f.write(alteracao["acrescento"])


@dataclasses.dataclass
class Execucao:
    estado: int
    saida: bytes
    erros: bytes
    alterado: bool  # whether the other program's change was made
    esgotada: bool = False  # timed out
    parado: bool = False  # whether the run was paused (Parada) and continued


@dataclasses.dataclass
class Parada:
    """A pause of a run under strace with -e inject=NAME:signal=SIGSTOP:when=N: rastro is
    strace's trace file (its -o), acao what to do while the program is stopped (no argument)."""
    rastro: str
    acao: object


def _programa_de(processo, programa, com_strace):
    """The pid of the program, once it runs (strace forks short-lived children of its own
    first); None when the run ended before."""
    if not com_strace:
        return processo.pid
    while processo.poll() is None:
        try:
            with open("/proc/%d/task/%d/children" % (processo.pid, processo.pid)) as f:
                for filho in f.read().split():
                    if os.path.realpath("/proc/%s/exe" % filho) == programa:
                        return int(filho)
        except OSError:
            pass
        time.sleep(0.0003)
    return None


def _espera_entrada(pid):
    """Whether the program sleeps in a read of standard input (or a poll)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            estado = f.read().rsplit(")", 1)[1].split()[0]
        with open("/proc/%d/syscall" % pid) as f:
            chamada = f.read().split()
    except OSError:
        return False
    if estado != "S" or not chamada or chamada[0] not in ESPERAS:
        return False
    return chamada[0] != "0" or chamada[1] == "0x0"


def _parado(pid, rastro):
    """Whether strace holds the program stopped by the SIGSTOP it delivered. The state alone
    cannot tell: a traced program shows "t" at every stop of a traced call too; strace's line
    says that the stop took, and from then on the program cannot run until a SIGCONT. (The stop
    shows "t" here; a kernel that shows a held stop as "T" is taken at its word too.)"""
    try:
        with open("/proc/%d/stat" % pid) as f:
            if f.read().rsplit(")", 1)[1].split()[0] not in ("t", "T"):
                return False
        with open(rastro) as f:
            return PARADO in f.read()
    except OSError:
        return False


def executar(programa, pasta, cenario, linhas, strace=None, prazo=30, alterar_no_fim=False,
             parada=None):
    """Runs the program (under strace with these arguments) in pasta, giving each line of input
    only once the program waits for it, and the other program's change before its line (also
    where the input ends there, with alterar_no_fim). With parada, once strace has stopped the
    program, its acao is done and the program continued (SIGCONT)."""
    comando = [programa] if strace is None else ["strace", "-qq"] + strace + ["--", programa]
    leitura, escrita = os.pipe()
    # A session of its own: a program that signals its process group reaches no worker.
    processo = subprocess.Popen(comando, cwd=pasta, stdin=leitura, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
    recolhas = {}

    def recolher(nome, fluxo):
        recolhas[nome] = fluxo.read()

    fios = [threading.Thread(target=recolher, args=(n, f))
            for n, f in (("saida", processo.stdout), ("erros", processo.stderr))]
    for fio in fios:
        fio.start()
    limite = time.monotonic() + prazo
    alteracao = cenario.get("alteracao")
    alterado = esgotada = parado = False
    pid = _programa_de(processo, os.path.realpath(programa), strace is not None)

    def parar():
        """Does the pause's work if the program is stopped for it now; whether it did."""
        nonlocal parado
        if parada is None or parado or pid is None or not _parado(pid, parada.rastro):
            return False
        try:
            parada.acao()
        except BaseException:
            os.killpg(processo.pid, signal.SIGKILL)
            processo.wait()
            raise
        parado = True
        os.kill(pid, signal.SIGCONT)
        return True

    try:
        for i, linha in enumerate(linhas + [None]):
            # Each line is given once the one before was taken and the program sleeps in its
            # wait for input; the other program changes its file while the program waits for
            # the line it comes before.
            while processo.poll() is None and time.monotonic() < limite:
                if parar():
                    continue
                por_ler = termios.FIONREAD
                pendente = int.from_bytes(fcntl.ioctl(leitura, por_ler, b"\0\0\0\0"), "little")
                if pendente == 0 and pid is not None and _espera_entrada(pid):
                    break
                time.sleep(0.0003)
            if processo.poll() is not None or time.monotonic() >= limite:
                break
            if (alteracao and i == alteracao["antes_da_linha"]
                    and (linha is not None or alterar_no_fim)):
                alterar(pasta, alteracao)
                alterado = True
            if linha is None:
                break
            os.write(escrita, linha.encode())
        os.close(escrita)
        escrita = None
        while (parada is not None and not parado and processo.poll() is None
               and time.monotonic() < limite):
            if not parar():
                time.sleep(0.0003)
        try:
            processo.wait(timeout=max(0.1, limite - time.monotonic()))
        except subprocess.TimeoutExpired:
            # strace and the program it traces: a killed strace lets its program run on.
            esgotada = True
            os.killpg(processo.pid, signal.SIGKILL)
            processo.wait()
    finally:
        if escrita is not None:
            os.close(escrita)
        os.close(leitura)
        for fio in fios:
            fio.join()
    return Execucao(processo.returncode, recolhas["saida"], recolhas["erros"], alterado, esgotada,
                    parado)


def alheio_perdido(pasta, cenario, estados, alterado):
    """What was lost of the other program's change, when the run made it (alterado): a message, or
    None when its file still holds it or a whole copy does."""
    if not (alterado and estados.alheios):
        return None
    nome = os.path.basename(cenario["alteracao"]["ficheiro"])
    if (juizo.dados_de(pasta)[nome] == estados.alheios[nome]
            or estados.alheios[nome] in juizo.copias_de(pasta, cenario, nome)):
        return None
    return "the other program's data/%s is neither in it nor in a whole copy" % nome


def metadados(pasta, cenario):
    """Mode, owner, group and every extended attribute (the ACL among them) of each data file at
    the end of its links."""
    vistos = {}
    for nome in juizo.FICHEIROS:
        caminho = os.path.realpath(os.path.join(pasta, "data", nome))
        try:
            estado = os.stat(caminho)
        except FileNotFoundError:
            continue
        atributos = {a: os.getxattr(caminho, a) for a in sorted(os.listxattr(caminho))}
        vistos[nome] = (estado.st_mode & 0o7777, estado.st_uid, estado.st_gid, atributos)
    return vistos


def _recarregado(programa, cenario, dados):
    """The data files that a run which loads these and leaves at once writes."""
    pasta = juizo.nova_pasta()
    try:
        arvore = {}
        for nome, conteudo in dados.items():
            if conteudo is None:
                continue
            caminho = "data/" + nome
            alvo = cenario["ligacoes"].get(caminho)
            arvore[os.path.normpath(os.path.join("data", alvo)) if alvo else caminho] = conteudo
        juizo.construir(pasta, cenario, arvore)
        r = juizo.executar(programa, pasta, "8\n")
        if r.returncode != 0:
            raise juizo.Falha("a reload of a state with the other program's change ended with %d"
                              % r.returncode)
        return juizo.dados_de(pasta)
    finally:
        shutil.rmtree(pasta)


class Estados(juizo.Estados):
    """The session's states, from runs fed as the sweep feeds them: S_j after the j-th saving
    command, and, in a session where another program changes a file, each S_j that still holds
    that change, not yet replaced, counted as S_j, as it stands and as a reload rewrites it (the
    reload numbers the other program's record anew)."""

    def __init__(self, programa, cenario):
        self.cenario = cenario
        linhas = linhas_de(cenario)
        fins, total = [], 0
        for texto, grava in cenario["comandos"]:
            total += texto.count("\n")
            fins.append((total, grava))
        # The runs whose input ends after each line: what a signal or the end there must give.
        self.finais = [self._final(programa, linhas[:k]) for k in range(len(linhas) + 1)]
        # And after the first answer of a line of several: a signal once that line is read, but
        # before its next answer is, lets the first alone be taken.
        self.parciais = {k: self._final(programa, linhas[:k] + [linha.split()[0]])
                         for k, linha in enumerate(linhas) if varias_respostas(linha)}
        ates = [0] + [n for n, grava in fins if grava]
        self.lista = [self.finais[a][1] for a in ates]
        for a in ates:
            if self.finais[a][2] != 0:
                raise juizo.Falha("the run that ends after line %d ended with %d"
                                  % (a, self.finais[a][2]))
        iniciais = juizo.dados_de_cenario(cenario)
        self.iniciais = iniciais
        self.originais = {n: iniciais[n] for n in juizo.FICHEIROS if iniciais[n] is not None
                          and all(s[n] != iniciais[n] for s in self.lista)}
        self.alheios = {}
        self.variantes = []
        self.recarregadas = []  # (j, what a reload writes of that variant)
        self.finais_alterados = {}
        alteracao = cenario.get("alteracao")
        if alteracao:
            nome = os.path.basename(alteracao["ficheiro"])
            linha = alteracao["antes_da_linha"]
            antes = self.finais[linha][1][nome]
            self.alheios[nome] = antes + alteracao["acrescento"].encode()
            for j, s in enumerate(self.lista):
                if s[nome] == antes:
                    variante = dict(s)
                    variante[nome] = self.alheios[nome]
                    self.variantes.append((j, variante))
            self.recarregadas = [(j, _recarregado(programa, cenario, v))
                                 for j, v in self.variantes]
            # A run that ends while waiting for that line may have met the change or not.
            pasta = preparar(cenario)
            try:
                r = executar(programa, pasta, cenario, linhas[:linha], alterar_no_fim=True)
                self.finais_alterados[linha] = (r.saida, juizo.dados_de(pasta), r.estado, True)
            finally:
                shutil.rmtree(pasta)
        self.permitidos = {n: {s[n] for s in self.lista} | {v[n] for _, v in self.variantes}
                           | {iniciais[n]} for n in juizo.FICHEIROS}

    def _final(self, programa, linhas):
        pasta = preparar(self.cenario)
        try:
            r = executar(programa, pasta, self.cenario, linhas)
            return (r.saida, juizo.dados_de(pasta), r.estado, r.alterado)
        finally:
            shutil.rmtree(pasta)

    def indices_de(self, dados):
        return ([j for j, s in enumerate(self.lista) if s == dados] +
                [j for j, v in self.variantes + self.recarregadas if v == dados])

    def copias_validas(self, nome):
        return {self.originais.get(nome), self.alheios.get(nome)} - {None}
