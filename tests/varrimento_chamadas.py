# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT
"""Every system call of a session, at every occurrence, failed with each error it can return, and
each of SIGHUP, SIGINT and SIGTERM delivered at it.

Two sessions: juizo_recarga's "sessao" (adds, waters, creates, completes, saves), and
"danificada", which starts with a refused record (so the load copies the plants file), the
waterings file a link into another folder, every data file with its own mode, an extended
attribute and an ACL, and another program appending a task to the tasks file while the program
waits at the menu (so the next save copies it first). Standard input is a pipe fed one line at a
time, each line only once the program waits in its read for it: every read of standard input is
a wait for one answer, and a signal there arrives while the program waits.

A reference run under strace lists every call. A point is one call of the run (its name and its
occurrence among the run's calls of that name, as strace's inject counts) and one fault: an error
of its row in erros_chamadas (`-e inject=NAME:error=E:when=N`, that occurrence only) or a signal
(`-e inject=NAME:signal=SIG:when=N`). What the run must then do (tipo_de) is read from what the
call is for; the judgement is juizo_recarga's, with, for every run:

- the files reload as one whole state of the session, at least every save confirmed before;
- no temporary file is left, nothing is printed on standard error;
- no data file's mode, owner, extended attributes or ACL changed, and no file beside them is
  readable by anyone the data file is not (save where an answer allows it: fchown's EPERM gives
  the group the bits others have; ENOTSUP from an attribute call means there are none).

And for each kind of point:

- "espera" (EINTR anywhere, EAGAIN but for flock's): waited out, the run is the reference run:
  the same output, status and files;
- "entrada" (a read error on standard input): a new line, "Erro: não foi possível ler a
  entrada.", the unfinished command dropped, the save of option 8, status 1: the output and files
  of a run whose input ended there, with that line;
- "saida" (standard output fails): passed over; the files and status of the reference run;
- "arranque" (a failure before the menu): status 1, a line beginning "Erro", no save, the data
  files untouched; a look at a data file answers "Erro: não foi possível ler <path>", one in a
  copy's name search "Erro ao criar a cópia ...";
- "gravacao" (a failure in a save): that save prints its error and not the success line (a look
  at the file it replaces "Erro ao abrir <path> para escrita", an attribute it cannot read "Erro
  ao escrever <path>"), every other save as in the reference, status 1 if it was option 8's;
- "ocupada" (flock answers EWOULDBLOCK): another running program holds the folder: status 1,
  a line beginning "Erro", nothing written;
- "sinal_arranque" (a signal after the program set up its handling of it and before the first
  menu): the end by that signal at once, at the start-up's next look at it: no menu, no save, the
  data files untouched, what was printed a part of the start-up's output (a copy already made
  may stay, whole; a copy cut short leaves nothing);
- "sinal" (a signal once the first menu is on its way): what a run whose input ended there does
  (the unfinished command dropped, the save of option 8, its farewell), then the end by that same
  signal; during a command, that command and its save finish first (the farewell may then be left
  out); a signal at the read of an answer that a wait saw come lets that answer be taken, and one
  at any other step of the wait does not;
- "biblioteca" (the loader's, the C library's and a sanitizer's own calls, before main and for
  memory and buffering): the program cannot answer for them, so only what every run must hold
  (a run that does not end is killed and judged as after a kill);
- "so_caminho" (EACCES opening a folder for reading: a folder on the way that may be searched
  but not read is walked through as a path alone): the reference run, or, where that folder
  must be locked or synced, what a failure there gives ("arranque" before the menu, "gravacao"
  in a save);
- "livre" (a close of a descriptor opened only for reading, the lock's close at the end, an
  answer the program may take as given): only what every run must hold.

A session whose reference run shows fewer reads of standard input than the lines it is fed, or
fewer renames than the files its saves replace, is broken: a reader of the trace that recognised
too little would otherwise make no point and find nothing bad.

Python standard library only; x86-64 Linux (the feeder reads /proc/PID/syscall).
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
import erros_chamadas as tabela
import juizo_recarga as juizo
import rastro_strace as rastros
from referencia_chamadas import (CHAMADAS_ATRIBUTOS, caminho_dos_dados, chamada_de, pontos_de,
                                 referencia, tipo_de, tomadas)
from sessoes_alimentadas import (CENARIOS, Estados, alheio_perdido, executar, linhas_de, metadados,
                                  preparar)

ERRO_ENTRADA = "Erro: não foi possível ler a entrada.\n"
INICIO_MENU = "\n========== HORTIVANTE =========="


def mensagem_esperada(cenario, chamada, falha, tipo):
    """The exact message the issue gives this failure, or None where it names none."""
    dados = caminho_dos_dados(cenario, chamada.caminho)
    olhar = chamada.por_caminho or chamada.nome in ("openat", "open")
    if tipo == "arranque" and chamada.operacao is not None:
        return "Erro: não há cópia de "
    if tipo == "arranque" and dados and olhar:
        return "Erro: não foi possível ler %s\n" % dados
    if tipo == "gravacao" and chamada.caminho and ".bak" in chamada.caminho and olhar:
        return "Erro ao criar a cópia "
    if tipo == "gravacao" and dados and chamada.substitui and chamada.por_caminho:
        # The save of one file looks at the ways to the others too, to tell they are not one
        # file: such a look fails the file whose save made it.
        return "Erro ao abrir data/"
    if tipo == "gravacao" and dados and chamada.substitui and chamada.nome in CHAMADAS_ATRIBUTOS:
        return "Erro ao escrever %s\n" % dados
    return None


class Mau(juizo.Falha):
    pass


def _verificar_atributos(pasta, cenario, antes, chamada, falha):
    depois = metadados(pasta, cenario)
    for nome, (modo, dono, grupo, atributos) in antes.items():
        if nome not in depois:
            continue
        m, d, g, a = depois[nome]
        if chamada.nome == "fchown" and falha == "EPERM":
            continue  # the documented answer: the group gets the bits others have
        if falha == "ENOTSUP" and chamada.nome in CHAMADAS_ATRIBUTOS:
            a, atributos = {}, {}  # "not supported": the file system holds none
        if (m, d, g) != (modo, dono, grupo):
            raise Mau("data/%s: mode %o owner %d:%d, was %o %d:%d" % (nome, m, d, g, modo,
                                                                       dono, grupo))
        if a != atributos:
            raise Mau("data/%s: attributes %s, were %s" % (nome, sorted(a), sorted(atributos)))
    for p in juizo.pastas_finais(pasta, cenario):
        for n in os.listdir(p):
            base = n.split(".csv")[0] + ".csv"
            if base not in antes or n == base:
                continue
            modo = os.stat(os.path.join(p, n)).st_mode & 0o777
            if modo & ~antes[base][0] & 0o777:
                raise Mau("%s is mode %o, wider than its data file's %o" % (n, modo,
                                                                          antes[base][0]))


def _sem_menu_final(texto):
    """The output cut before the menu that follows the last command, if any."""
    corte = texto.rfind(INICIO_MENU)
    return texto[:corte] if corte >= 0 else texto


def julgar_ponto(programa, ponto, cenario, estados, ref):
    """Runs one point and judges it; raises Mau with what was wrong."""
    chamada = chamada_de(ref, ponto)
    tipo = tipo_de(cenario, ref, chamada, ponto.falha)
    pasta = preparar(cenario)
    try:
        antes = metadados(pasta, cenario)
        r = executar(programa, pasta, cenario, linhas_de(cenario),
                     ["-o", "/dev/null", "-e", "trace=" + ponto.nome, "-e", ponto.injecao()])
        if r.esgotada and tipo != "biblioteca":
            raise Mau("the run did not end (killed after 30 s)")
        saida = r.saida.decode(errors="replace")
        referencia_saida = ref.saida.decode(errors="replace")
        erros = [l for l in r.erros.decode(errors="replace").splitlines() if l]
        if erros and tipo not in ("biblioteca", "morte_inicial"):
            raise Mau("standard error: %s" % "\n".join(erros)[:1500])
        sucesso = saida.count(juizo.SUCESSO)
        ref_dados = estados.finais[-1][1]
        if tipo == "so_caminho":
            if (saida == referencia_saida and r.estado == 0
                    and juizo.dados_de(pasta) == ref_dados):
                tipo = "espera"
            elif chamada.papel == "arranque":
                tipo = "arranque"
            else:
                tipo = "gravacao" if chamada.operacao is not None else "livre"
        if tipo in ("espera", "saida"):
            if tipo != "saida" and saida != referencia_saida:
                raise Mau("the output differs from the reference run's:\n%s"
                          % diferenca(referencia_saida, saida))
            if r.estado != 0:
                raise Mau("status %d, the reference run's 0" % r.estado)
            if juizo.dados_de(pasta) != ref_dados:
                raise Mau("the files are not the reference run's")
        elif tipo == "morte_inicial":
            # Before its handler is set, the signal may end the program at once.
            try:
                _julgar_sinal(estados, ref, chamada, ponto, saida, r, pasta)
            except Mau as mau:
                if (r.estado != -signal.Signals[ponto.falha] or sucesso
                        or juizo.dados_de(pasta) != estados.iniciais):
                    raise Mau("neither ended at once by the signal, nothing written, nor %s"
                              % mau) from None
        elif tipo in ("arranque", "ocupada"):
            if r.estado == 0:
                raise Mau("status 0 after a failure before the menu")
            if tipo in ("arranque", "ocupada") and (r.estado != 1 or not re.search(
                    r"^Erro", saida, re.M)):
                raise Mau("status %d and no line beginning \"Erro\" after a failure before the "
                          "menu:\n%s" % (r.estado, saida[-600:]))
            if sucesso:
                raise Mau("a save confirmed after a failure before the menu")
            if juizo.dados_de(pasta) != estados.iniciais:
                raise Mau("a data file was written after a failure before the menu")
            esperada = mensagem_esperada(cenario, chamada, ponto.falha, tipo)
            if esperada and esperada not in saida:
                raise Mau("%r not printed:\n%s" % (esperada, saida[-600:]))
        elif tipo in ("sinal", "entrada"):
            _julgar_sinal(estados, ref, chamada, ponto, saida, r, pasta)
        elif tipo == "sinal_arranque":
            _julgar_sinal_no_arranque(estados, ref, ponto, saida, r, pasta)
        elif tipo == "gravacao":
            _julgar_gravacao(cenario, ref, chamada, ponto, saida, r.estado)
        restos = juizo.temporarios(pasta, cenario)
        if restos and not r.esgotada:
            raise Mau("temporary files left behind: %s" % restos)
        _verificar_atributos(pasta, cenario, antes, chamada, ponto.falha)
        perdido = alheio_perdido(pasta, cenario, estados, r.alterado)
        if perdido:
            raise Mau(perdido)
        # Where the end of input or a signal saves once more, the files were compared whole
        # above; that last confirmation covers no command of its own.
        confirmados = (0 if tipo in ("sinal", "entrada", "morte_inicial", "sinal_arranque")
                       else sucesso)
        try:
            juizo.julgar(programa, pasta, estados, confirmados)
        except juizo.Falha as f:
            raise Mau("the reload: %s" % f)
    finally:
        shutil.rmtree(pasta)
    return tipo


def _julgar_sinal(estados, ref, chamada, ponto, saida, r, pasta):
    """A signal, or a read error on standard input: what a run whose input ended there does,
    then the end by that signal (or status 1 and the read error's line)."""
    k = tomadas(chamada, ponto.falha)
    fim_saida, fim_dados, _, _ = (estados.finais_alterados[k] if r.alterado and k in
                                  estados.finais_alterados else estados.finais[k])
    if ponto.falha.startswith("SIG") and chamada.meia_linha is not None:
        fim_saida, fim_dados, _, _ = estados.parciais[chamada.meia_linha]
    fim = fim_saida.decode(errors="replace")
    if not ponto.falha.startswith("SIG"):
        prefixo = ref.saida[:chamada.saida].decode(errors="replace")
        fim = prefixo + "\n" + ERRO_ENTRADA + fim[len(prefixo) + 1:]
        estado = 1
    else:
        estado = -signal.Signals[ponto.falha]
    aceites = [fim]
    if ponto.falha.startswith("SIG") and chamada.papel not in ("entrada", "aguarda"):
        aceites.append(_sem_menu_final(fim))
    if saida not in aceites:
        raise Mau("the output is not that of a run whose input ended there:\n%s"
                  % diferenca(fim, saida))
    if r.estado != estado:
        raise Mau("status %d, expected %d" % (r.estado, estado))
    if juizo.dados_de(pasta) != fim_dados:
        raise Mau("the files are not those of a run whose input ended there")


def _julgar_sinal_no_arranque(estados, ref, ponto, saida, r, pasta):
    """A signal before the first menu: the end by it at once, nothing saved."""
    if r.estado != -signal.Signals[ponto.falha]:
        raise Mau("status %d, not the end by %s" % (r.estado, ponto.falha))
    texto = ref.saida.decode(errors="replace")
    arranque = texto[:texto.find(INICIO_MENU)]
    if not arranque.startswith(saida):
        raise Mau("the output is not a part of the start-up's:\n%s" % diferenca(arranque, saida))
    if juizo.dados_de(pasta) != estados.iniciais:
        raise Mau("a data file was written after a signal before the menu")


def _julgar_gravacao(cenario, ref, chamada, ponto, saida, estado):
    mensagens = juizo.MENSAGENS.findall(saida)
    esperadas = [m for _, m in ref.mensagens]
    i = chamada.operacao
    if len(mensagens) != len(esperadas):
        raise Mau("%d save and copy messages, the reference run %d:\n%s"
                  % (len(mensagens), len(esperadas), "\n".join(mensagens)))
    if mensagens[i] == juizo.SUCESSO:
        raise Mau("the failing save printed \"%s\"" % juizo.SUCESSO)
    if mensagens[:i] != esperadas[:i]:
        raise Mau("messages before the failure %r, expected %r" % (mensagens[:i], esperadas[:i]))
    esperada = mensagem_esperada(cenario, chamada, ponto.falha, "gravacao")
    # Attributes read for the copy of a file another program changed fail that copy: its own
    # message stands for the save's.
    copia = chamada.nome in CHAMADAS_ATRIBUTOS and mensagens[i].startswith("Erro ao criar a cópia ")
    if esperada and not copia and not (mensagens[i] + "\n").startswith(esperada):
        raise Mau("the failing save printed %r, expected %r" % (mensagens[i], esperada))
    ultima = i == len(esperadas) - 1
    if estado != (1 if ultima else 0):
        raise Mau("status %d after a failed %s" % (estado, "option 8" if ultima else "save"))


def diferenca(esperada, obtida):
    n = 0
    while n < min(len(esperada), len(obtida)) and esperada[n] == obtida[n]:
        n += 1
    inicio = max(0, n - 120)
    return "  expected ...%r\n  got      ...%r" % (esperada[inicio:n + 200],
                                                   obtida[inicio:n + 200])


def amostrar(pontos, quantos, semente):
    """A deterministic sample: the same points for the same seed and list."""
    if quantos is None or quantos >= len(pontos):
        return list(pontos)
    return sorted(random.Random(semente).sample(pontos, quantos), key=pontos.index)


def escolher(todos, amostra, semente, so_pontos):
    """The points to run: those named in so_pontos, else a sample of amostra drawn with semente
    (every point when amostra is None), said when it is one. None, after saying so, when a named
    point is none of todos."""
    if so_pontos is not None:
        escolhidos = [p for p in todos if str(p) in so_pontos]
        desconhecidos = set(so_pontos) - {str(p) for p in escolhidos}
        if desconhecidos:
            print("BROKEN no such point: %s" % ", ".join(sorted(desconhecidos)))
            return None
        return escolhidos
    escolhidos = amostrar(todos, amostra, semente)
    if len(escolhidos) < len(todos):
        print("a sample of %d of the %d points, seed %d" % (len(escolhidos), len(todos), semente))
    return escolhidos


_TRABALHO = {}


def _iniciar(programa, preparados):
    _TRABALHO["programa"] = programa
    _TRABALHO["preparados"] = preparados


def _correr(ponto):
    cenario, estados, ref = _TRABALHO["preparados"][ponto.cenario]
    try:
        return ponto, julgar_ponto(_TRABALHO["programa"], ponto, cenario, estados, ref), None
    except (juizo.Falha, rastros.Ilegivel, OSError, subprocess.SubprocessError) as f:
        return ponto, tipo_de(cenario, ref, chamada_de(ref, ponto), ponto.falha), str(f)


def comando_de(ponto, programa):
    return "python3 tests/varrimento_falhas.py --ponto %s %s" % (ponto, programa)


def sinais_como_os_da_shell():
    """Gives SIGHUP, SIGINT and SIGTERM back their usual disposition where this sweep inherited
    them ignored (run under nohup, or by a service that ignores SIGHUP). A program started with a
    signal ignored keeps it ignored, as the user's shell would have it: every run would then
    outlive the signals the sweep sends, and its reference run would not be the one a user gets."""
    for numero in (signal.SIGHUP, signal.SIGTERM):
        if signal.getsignal(numero) == signal.SIG_IGN:
            signal.signal(numero, signal.SIG_DFL)
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)


def varrer(programa, amostra=None, semente=0, so_pontos=None, cenarios=None, trabalhadores=None):
    """Runs the points (every one, a sample of amostra drawn with semente, or so_pontos), prints
    what was covered and each bad run. Returns the number of bad runs, or None when a session
    could not be prepared."""
    import concurrent.futures
    sinais_como_os_da_shell()
    inicio = time.monotonic()
    preparados, todos = {}, []
    for nome in cenarios or CENARIOS:
        cenario = CENARIOS[nome]
        try:
            estados = Estados(programa, cenario)
            ref = referencia(programa, cenario)
            pontos = pontos_de(nome, ref)
            # Each line is given only once the program waits for it, and each file that a save
            # replaces is renamed over its own: calls the reference run must show.
            leituras = sum(1 for c in ref.chamadas if c.papel == "entrada")
            renomeacoes = sum(1 for c in ref.chamadas if c.nome.startswith("rename"))
            pisos = (len(linhas_de(cenario)), estados.substituicoes())
            juizo.exigir_minimo("reads of standard input", leituras, pisos[0])
            juizo.exigir_minimo("renames", renomeacoes, pisos[1])
        except (juizo.Falha, rastros.Ilegivel) as f:
            print("BROKEN %s: %s" % (nome, f))
            return None
        preparados[nome] = (cenario, estados, ref)
        nomes = sorted({c.nome for c in ref.chamadas if c.nome not in tabela.FORA})
        erros = sorted({p.falha for p in pontos if not p.falha.startswith("SIG")})
        print("%s: %d calls of %d kinds (%s), %d errors (%s), %d signals, %d points; %d reads of "
              "standard input and %d renames (at least %d and %d, for its lines and its files "
              "replaced)"
              % ((nome, sum(1 for c in ref.chamadas if c.nome not in tabela.FORA), len(nomes),
                  " ".join(nomes), len(erros), " ".join(erros), len(tabela.SINAIS), len(pontos),
                  leituras, renomeacoes) + pisos))
        todos += pontos
    escolhidos = escolher(todos, amostra, semente, so_pontos)
    if escolhidos is None:
        return None
    # One per core this process may use (os.cpu_count() counts the cores it may not, too).
    trabalhadores = trabalhadores or len(os.sched_getaffinity(0))
    maus, tipos = [], {}
    with concurrent.futures.ProcessPoolExecutor(
            max_workers=trabalhadores, initializer=_iniciar,
            initargs=(programa, preparados)) as executor:
        for ponto, tipo, mal in executor.map(_correr, escolhidos, chunksize=4):
            tipos[tipo] = tipos.get(tipo, 0) + 1
            if mal is not None:
                maus.append((ponto, tipo, mal))
    print("points run: %d (%s), on %d workers in %.0f s"
          % (len(escolhidos), ", ".join("%s %d" % t for t in sorted(tipos.items())),
             trabalhadores, time.monotonic() - inicio))
    for ponto, tipo, mal in maus:
        ref = preparados[ponto.cenario][2]
        chamada = chamada_de(ref, ponto)
        print("BAD %s (%s; call #%d of the run: %s)\n    %s\n    reproduce: %s\n"
              "    or: strace -e %s -- %s, fed as the sweep feeds it"
              % (ponto, tipo, chamada.indice + 1, chamada.texto,
                 mal.replace("\n", "\n    "), comando_de(ponto, programa), ponto.injecao(),
                 programa))
    grupos = {}
    for ponto, tipo, mal in maus:
        falha = "a signal" if ponto.falha.startswith("SIG") else ponto.falha
        chave = (ponto.nome, falha, tipo, mal.split("\n", 1)[0][:90])
        grupos.setdefault(chave, []).append(ponto)
    if grupos:
        print("bad runs by call, fault, kind of run and what was wrong:")
    for (nome, falha, tipo, mal), pontos in sorted(grupos.items()):
        print("  %5d  %s with %s (%s): %s; e.g. %s" % (len(pontos), nome, falha, tipo,
                                                      re.sub(r"\d+", "N", mal), pontos[0]))
    print("bad runs: %d of %d" % (len(maus), len(escolhidos)))
    return len(maus)
