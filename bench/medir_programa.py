#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Measures the whole program on full data sets and prints the figures as Markdown.

Usage: bench/medir_programa.py PROGRAM [--vezes N]

- The read session: full tables (100 plants, 500 waterings, 200 tasks), standard input
  "1\\n4\\n5\\n8\\n" (list the plants, the watering report, the pending tasks, leave). Its
  instructions under callgrind (the same count on every run of the same binary), and its peak
  resident memory (the median of N runs, address randomisation off when setarch allows), as
  wait4 reports it and, exactly, as /proc keeps it (memoria_exata says why the two differ).
- The change session: from 100 plants, 400 waterings and 100 tasks, 100 waterings (plants 1 to 50
  twice each: the first watering of a plant moves its last-watering day to today, the second does
  not) and 100 new tasks, then option 8. Its wall time (the median of N runs, a fresh copy of the
  data each time) and its system calls by name (strace -c).
- Each kind of command alone, from the same data: the system calls and syncs it adds to a session
  that loads, saves once and leaves (the first save of a run also syncs, once, what it does not
  write: each command is measured after it, so a refused command shows what any later save that
  changes nothing costs); and option 8 itself right after loading, as that first save.

Needs valgrind and strace. Every scratch folder is removed, also on failure.
"""

import argparse
import array
import fcntl
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import termios
import time

LEITURA = "1\n4\n5\n8\n"
SINCRONIZACOES = ("fsync", "fdatasync")


def dados_cheios():
    plantas = "".join("%d,Planta %d,Especie %d,10/05/2026,%d,%d\n" % (i, i, i, i % 7 + 1, 90 + i % 10)
                      for i in range(1, 101))
    regas = "".join("%d,%d,%d,%d\n" % (i, (i - 1) % 100 + 1, 50 + i // 10, 250 + i)
                    for i in range(1, 501))
    tarefas = "".join("%d,Tarefa de cuidado numero %d,%d,%d\n" % (i, i, 100 + i, i % 2)
                      for i in range(1, 201))
    return {"plantas.csv": plantas, "regas.csv": regas, "tarefas.csv": tarefas}


def dados_de_partida(total_plantas=100):
    """100 plants, 400 waterings before today, 100 tasks: every file as the program writes it, so
    that a session that changes nothing writes nothing."""
    regas_de = {}
    linhas_regas = []
    for i in range(1, 401):
        planta, dia = (i - 1) % total_plantas + 1, 40 + i // 8
        regas_de[planta] = dia
        linhas_regas.append("%d,%d,%d,%d\n" % (i, planta, dia, 200 + i))
    plantas = "".join("%d,Planta %d,Especie %d,10/05/2026,%d,%d\n"
                      % (i, i, i, i % 7 + 1, regas_de[i]) for i in range(1, total_plantas + 1))
    tarefas = "".join("%d,Tarefa de cuidado numero %d,%d,%d\n" % (i, i, 100 + i, i % 2)
                      for i in range(1, 101))
    return {"plantas.csv": plantas, "regas.csv": "".join(linhas_regas), "tarefas.csv": tarefas}


def sessao_de_alteracoes():
    comandos = ["3\n%d 250\n" % (i % 50 + 1) for i in range(100)]
    comandos += ["6\nTarefa nova %d\n%d\n" % (i, 200 + i) for i in range(100)]
    return "".join(comandos) + "8\n"


# A refused watering: the run's first save, which writes nothing but syncs what it leaves.
PRIMEIRA_GRAVACAO = "3\n999 250\n"

COMANDOS_SOZINHOS = [
    ("a watering that moves the last-watering day", "3\n1 250\n8\n"),
    ("a second watering of that plant, the same day", "3\n1 250\n3\n1 250\n8\n",
     "3\n1 250\n8\n"),
    ("a new task", "6\nTarefa nova\n150\n8\n"),
    ("a completed task", "7\n2\n8\n"),
    ("a refused command (a watering of no plant)", "3\n999 250\n8\n"),
    ("a refused command (a 101st plant)", "2\n101\nTomilho\nThymus vulgaris\n01/02/2026\n4\n8\n"),
]

# A new plant needs room: from the same data with 99 plants.
COMANDO_PLANTA_NOVA = ("a new plant (from 99 plants)",
                       "2\n101\nTomilho\nThymus vulgaris\n01/02/2026\n4\n8\n")


class Pasta:
    """A scratch working directory holding data/ with these files."""

    def __init__(self, dados):
        self.caminho = os.path.realpath(tempfile.mkdtemp(prefix="hortivante-medir-"))
        os.makedirs(os.path.join(self.caminho, "data"))
        for nome, texto in dados.items():
            with open(os.path.join(self.caminho, "data", nome), "w", encoding="utf-8") as f:
                f.write(texto)

    def __enter__(self):
        return self.caminho

    def __exit__(self, *excecao):
        shutil.rmtree(self.caminho, ignore_errors=True)


def executar(comando, pasta, entrada):
    r = subprocess.run(comando, cwd=pasta, input=entrada.encode(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, timeout=600)
    return r


def instrucoes(programa, dados, entrada):
    with Pasta(dados) as pasta:
        r = executar(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", programa],
                     pasta, entrada)
        m = re.search(r"Collected : (\d+)", r.stderr.decode())
        if not m:
            raise SystemExit("callgrind gave no count:\n" + r.stderr.decode())
        return int(m.group(1))


def memoria_maxima(programa, dados, entrada, vezes):
    prefixo = ["setarch", "-R"] if shutil.which("setarch") else []
    medidas = []
    for _ in range(vezes):
        with Pasta(dados) as pasta:
            saida = os.path.join(pasta, "memoria")
            executar(prefixo + ["/usr/bin/time", "-f", "%M", "-o", saida, programa], pasta,
                     entrada)
            with open(saida) as f:
                medidas.append(int(f.read().split()[-1]))
    return statistics.median(medidas)


# Linux's F_SETPIPE_SZ, which Python's fcntl names only from 3.10 on.
F_SETPIPE_SZ = 1031


def memoria_exata(programa, dados, entrada):
    """The peak resident memory of one run as /proc keeps it (VmHWM), read while the program
    waits to write its last output: wait4's figure, which /usr/bin/time prints, reads the kernel's
    per-CPU page counters without their pending parts, and so runs up to 32 pages a counter low,
    in steps that a change of a few pages can move. The output goes to a pipe that this script
    fills, once all but the last write has come, so that the last write waits."""
    with Pasta(dados) as pasta:
        saida = subprocess.run([programa], cwd=pasta, input=entrada.encode(),
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    # The program writes its output out before each read: what follows the last prompt is the
    # last write.
    ultima = len(saida) - saida.rfind(b"Opcao: ") - len(b"Opcao: ")
    with Pasta(dados) as pasta:
        leitura, escrita = os.pipe()
        fcntl.fcntl(escrita, F_SETPIPE_SZ, 1 << 20)
        with open(os.path.join(pasta, "entrada"), "w") as f:
            f.write(entrada)
        prefixo = ["setarch", "-R"] if shutil.which("setarch") else []
        with open(os.path.join(pasta, "entrada")) as f:
            processo = subprocess.Popen(prefixo + [programa], cwd=pasta, stdin=f, stdout=escrita,
                                        stderr=subprocess.DEVNULL)
        contagem = array.array("i", [0])
        while contagem[0] < len(saida) - ultima and processo.poll() is None:
            fcntl.ioctl(leitura, termios.FIONREAD, contagem)
        # A description of its own, so that the program's stays blocking.
        enchimento = os.open("/proc/self/fd/%d" % escrita, os.O_WRONLY | os.O_NONBLOCK)
        for bloco in (4096, 1):
            try:
                while True:
                    os.write(enchimento, b"x" * bloco)
            except BlockingIOError:
                pass
        os.close(enchimento)
        time.sleep(0.5)
        with open("/proc/%d/status" % processo.pid) as f:
            pico = next((int(l.split()[1]) for l in f if l.startswith("VmHWM:")), None)
        if pico is None:
            raise SystemExit("the program ended before its last write could be held")
        os.close(escrita)
        while os.read(leitura, 1 << 20):
            pass
        os.close(leitura)
        processo.wait()
        return pico


def tempo(programa, dados, entrada, vezes):
    medidas = []
    for _ in range(vezes):
        with Pasta(dados) as pasta:
            inicio = time.perf_counter()
            executar([programa], pasta, entrada)
            medidas.append(time.perf_counter() - inicio)
    return statistics.median(medidas)


def rastrear(programa, dados, entrada):
    """The system calls of one run, in order, as (name, first argument), but the reads of standard
    input and the writes to standard output: what the dialogue costs is not what is measured."""
    with Pasta(dados) as pasta:
        rastro = os.path.join(pasta, "rastro")
        executar(["strace", "-o", rastro, programa], pasta, entrada)
        lidas = []
        with open(rastro) as f:
            for linha in f:
                m = re.match(r"(\w+)\(([^,)]*)", linha)
                if m:
                    lidas.append((m.group(1), m.group(2)))
        return lidas


def dialogo(chamada):
    return chamada in (("read", "0"), ("write", "1"))


def contar(lista):
    contagem = {}
    for nome, _ in lista:
        contagem[nome] = contagem.get(nome, 0) + 1
    return contagem


def chamadas(programa, dados, entrada):
    """System calls by name of one run, the dialogue's own left out."""
    return contar(c for c in rastrear(programa, dados, entrada) if not dialogo(c))


def chamadas_da_saida(programa, dados):
    """System calls by name of option 8 alone, right after loading: every call that follows the
    first read of standard input, but the dialogue's own and the exit."""
    lista = rastrear(programa, dados, "8\n")
    depois = lista[lista.index(("read", "0")) + 1:]
    return contar(c for c in depois if not dialogo(c) and c[0] != "exit_group")


def total(contagem, nomes=None):
    return sum(n for nome, n in contagem.items() if nomes is None or nome in nomes)


def main():
    argumentos = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argumentos.add_argument("programa")
    argumentos.add_argument("--vezes", type=int, default=5)
    a = argumentos.parse_args()
    for ferramenta in ("valgrind", "strace"):
        if shutil.which(ferramenta) is None:
            raise SystemExit("%s not found: install Debian's package %s" % (ferramenta, ferramenta))
    programa = os.path.abspath(a.programa)

    cheios, partida, alteracoes = dados_cheios(), dados_de_partida(), sessao_de_alteracoes()
    print("| Measure | Figure |")
    print("|---|---|")
    print("| Read session, instructions (callgrind) | %s |"
          % format(instrucoes(programa, cheios, LEITURA), ","))
    print("| Read session, peak resident memory | %d KiB |"
          % memoria_maxima(programa, cheios, LEITURA, a.vezes))
    print("| Read session, peak resident memory, exact (VmHWM at its last write) | %d KiB |"
          % memoria_exata(programa, cheios, LEITURA))
    print("| Change session (201 commands), wall time | %.1f ms |"
          % (1000 * tempo(programa, partida, alteracoes, a.vezes)))
    sessao = chamadas(programa, partida, alteracoes)
    print("| Change session, system calls (the dialogue's reads and writes left out) | %d "
          "(%.1f per command) |" % (total(sessao), total(sessao) / 201))
    print("| Change session, syncs | %d |" % total(sessao, SINCRONIZACOES))
    print("| Change session, renames | %d |" % total(sessao, ("rename", "renameat", "renameat2")))
    print()
    print("| One command, added to a session that loads, saves once and leaves | System calls "
          "(dialogue left out) | Syncs |")
    print("|---|---|---|")
    for comando in COMANDOS_SOZINHOS:
        nome, entrada = comando[0], PRIMEIRA_GRAVACAO + comando[1]
        base = PRIMEIRA_GRAVACAO + (comando[2] if len(comando) > 2 else "8\n")
        com, sem = chamadas(programa, partida, entrada), chamadas(programa, partida, base)
        print("| %s | %d | %d |" % (nome, total(com) - total(sem),
                                    total(com, SINCRONIZACOES) - total(sem, SINCRONIZACOES)))
    com = chamadas(programa, dados_de_partida(99), PRIMEIRA_GRAVACAO + COMANDO_PLANTA_NOVA[1])
    sem = chamadas(programa, dados_de_partida(99), PRIMEIRA_GRAVACAO + "8\n")
    print("| %s | %d | %d |" % (COMANDO_PLANTA_NOVA[0], total(com) - total(sem),
                                total(com, SINCRONIZACOES) - total(sem, SINCRONIZACOES)))
    saida = chamadas_da_saida(programa, partida)
    print("| option 8 right after loading, nothing changed: the run's first save | %d | %d |"
          % (total(saida), total(saida, SINCRONIZACOES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
