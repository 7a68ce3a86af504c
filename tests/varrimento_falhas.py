#!/usr/bin/env python3
"""Kills the program, or makes a system call fail, at every system call it makes on data/.

Usage: tests/varrimento_falhas.py PROGRAM

A reference run of each scenario under strace lists every openat, write, fsync, close, rename and
unlink on data/ (the data files, their temporary files, the copies and the directory itself), and
which operation each belongs to: the copy of a file made while loading, or a save. Then:

- kill sweep: for every one of those calls in turn, the same run is killed by SIGKILL at exactly
  that call. Every data file must then hold, byte for byte, its content from before or from after
  the operation under way, and a copy must be whole or absent; a fresh run from that state must
  load everything without a warning, save it back unchanged, and leave no temporary file.
- error sweep: every call of a save or a copy on a temporary file, a rename or the directory sync
  fails (ENOSPC and EIO on write and fsync, EIO on close, EXDEV and EACCES on rename, EACCES on
  open), from that occurrence on. The run must print, for that save and every later one, the
  message naming the file and never the success line; leave each file as the failing saves found
  it; leave no temporary file; and end with status 1 when the save of option 8 failed.

Needs strace. Prints how many kill and error points were tried; exits 1 on any broken property.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

FICHEIROS = ["plantas.csv", "regas.csv", "tarefas.csv"]
CHAMADAS = ["openat", "write", "fsync", "close", "rename", "unlink"]
ERROS = {
    "write": ["ENOSPC", "EIO"],
    "fsync": ["ENOSPC", "EIO"],
    "close": ["EIO"],
    "rename": ["EXDEV", "EACCES"],
    "openat": ["EACCES"],
}
SUCESSO = "Dados guardados com sucesso!"
SAIDA_FALHADA = "Erro: os dados não foram guardados. A sair...\n"
MENSAGENS = re.compile(r"(Dados guardados com sucesso!|Erro ao [^\n]*|Aviso: cópia [^\n]*)")

# Each scenario: the initial data/, and the session as commands, each marked with whether it saves.
CENARIOS = {
    "sessao": {
        "dados": {
            "plantas.csv": "1,Rosa,Rosa sp,10/05/2026,3,95\n"
                           "2,Manjericão,Ocimum basilicum,10/05/2026,7,98\n",
            "regas.csv": "",
            "tarefas.csv": "1,Regar plantas,15,1\n2,Adubar a roseira,120,0\n",
        },
        "comandos": [
            ("2\n3\nSalsa\nPetroselinum crispum\n01/03/2026\n2\n", True),
            ("3\n3 250\n", True),
            ("1\n", False),
            ("6\nMondar a horta\n130\n", True),
            ("7\n2\n", True),
            ("2\n1\nRepetida\nOutra\n01/01/2026\n1\n", True),
            ("4\n", False),
            ("8\n", True),
        ],
    },
    "copia_ao_carregar": {
        "dados": {
            "plantas.csv": "1,Rosa,Rosa sp,10/05/2026,3,95\n1,Repetida,Outra,01/01/2026,1,100\n",
            "regas.csv": "1,1,96,500\n",
            "tarefas.csv": "1,Podar,20,0\n",
        },
        "comandos": [("3\n1 100\n", True), ("8\n", True)],
    },
}

LINHA = re.compile(r"^(\w+)\((.*)\) += (-?\d+)")


class Falha(Exception):
    pass


def preparar(dados):
    pasta = os.path.realpath(tempfile.mkdtemp(prefix="hortivante-falhas-"))
    os.makedirs(os.path.join(pasta, "data"))
    for nome, bytes_ in dados.items():
        with open(os.path.join(pasta, "data", nome), "wb") as f:
            f.write(bytes_.encode())
    return pasta


def conteudo(pasta):
    data = os.path.join(pasta, "data")
    estado = {}
    for nome in sorted(os.listdir(data)):
        with open(os.path.join(data, nome), "rb") as f:
            estado[nome] = f.read().decode(errors="replace")
    return estado


def executar(programa, pasta, entrada, strace=None):
    comando = [programa] if strace is None else ["strace", "-qq"] + strace + ["--", programa]
    return subprocess.run(comando, cwd=pasta, input=entrada.encode(), capture_output=True,
                          timeout=120)


def entrada_de(cenario, ate=None):
    return "".join(c for c, _ in cenario["comandos"][:ate])


def caminho_da_chamada(nome, argumentos, raiz):
    """The path a call works on, relative to the working directory ("data", "data/x.csv.tmp"),
    from its path argument or from the file its descriptor stands for."""
    if nome in ("unlink", "rename"):
        m = re.match(r'"([^"]*)"', argumentos)
    elif nome == "openat":
        m = re.match(r'[^,]*, "([^"]*)"', argumentos)
    else:
        m = re.match(r"\d+<([^>]*)>", argumentos)
        if m and m.group(1).startswith(raiz + "/"):
            return m.group(1)[len(raiz) + 1:]
        return None
    return m.group(1) if m else None


def e_de_dados(caminho):
    return caminho is not None and (caminho == "data" or caminho.startswith("data/"))


def filtro_de(nome, caminho, raiz):
    """The -P path under which strace counts exactly this call's occurrences: a path argument as
    the program passes it, a descriptor's file by its full path."""
    return caminho if nome in ("openat", "unlink", "rename") else raiz + "/" + caminho


def copiados(cenario):
    """The data files of which loading the scenario's initial data makes a copy."""
    return [o[1] for o in cenario["operacoes"] if o[0] == "copia"]


def referencia(programa, cenario):
    """Runs the session once under strace. Returns the calls on data/, in order, and the
    operations: ("copia", file) for a copy made while loading, ("gravacao", n) for the n-th save."""
    pasta = preparar(cenario["dados"])
    try:
        rastro = os.path.join(pasta, "rastro")
        r = executar(programa, pasta, entrada_de(cenario),
                     ["-y", "-e", "trace=" + ",".join(CHAMADAS), "-o", rastro])
        if r.returncode != 0:
            raise Falha("the reference run ended with %d" % r.returncode)
        chamadas, operacoes, vezes = [], [], {}
        atual = None
        with open(rastro) as f:
            for linha in f:
                m = LINHA.match(linha)
                if not m:
                    continue
                nome, argumentos = m.group(1), m.group(2)
                vezes[nome] = vezes.get(nome, 0) + 1
                caminho = caminho_da_chamada(nome, argumentos, pasta)
                if not e_de_dados(caminho):
                    continue
                if nome == "unlink" and caminho == "data/plantas.csv.tmp":
                    atual = ("gravacao", sum(o[0] == "gravacao" for o in operacoes) + 1)
                    operacoes.append(atual)
                elif nome == "unlink" and caminho.endswith(".bak.tmp"):
                    atual = ("copia", os.path.basename(caminho)[: -len(".bak.tmp")])
                    operacoes.append(atual)
                chamadas.append({"nome": nome, "vez": vezes[nome], "caminho": caminho,
                                 "operacao": atual})
                if atual and nome == "close" and caminho == "data":
                    atual = None  # the directory sync ends every copy and every save
        return chamadas, operacoes
    finally:
        shutil.rmtree(pasta)


def registos(estado):
    """The records of data/ that a user entered: each plant by identifier with its four fields
    (its last-watering day is recomputed from the waterings when loading), the waterings and the
    tasks in order."""
    linhas = {f: [l.split(",") for l in estado.get(f, "").splitlines()] for f in FICHEIROS}
    plantas = {}
    for l in linhas["plantas.csv"]:
        plantas.setdefault(l[0], l[1:5])  # as loading does, the first of a repeated identifier
    regas = [l[1:] for l in linhas["regas.csv"]]
    tarefas = [l[1:] for l in linhas["tarefas.csv"]]
    return plantas, regas, tarefas


def perdido_de(guardado, final):
    """What of the saved state is missing from the final one; empty when nothing is."""
    plantas, regas, tarefas = registos(guardado)
    plantas_final, regas_final, tarefas_final = registos(final)
    perdas = []
    for id_, campos in plantas.items():
        if plantas_final.get(id_) != campos:
            perdas.append("plant %s" % id_)
    if regas_final[: len(regas)] != regas:
        perdas.append("waterings")
    for antiga, nova in zip(tarefas, tarefas_final):
        if antiga[:2] != nova[:2] or int(nova[2]) < int(antiga[2]):
            perdas.append("task %s" % antiga[0])
    if len(tarefas_final) < len(tarefas):
        perdas.append("tasks")
    return ", ".join(perdas)


def estados_por_gravacao(programa, cenario):
    """data/ after each save of the session: entry n follows the n-th save; entry 0 is the data as
    it lies before the first save."""
    estados = [dict(cenario["dados"])]
    for i, (_, grava) in enumerate(cenario["comandos"]):
        if grava:
            pasta = preparar(cenario["dados"])
            try:
                # The input ends after this command: leaving saves the same tables once more.
                executar(programa, pasta, entrada_de(cenario, i + 1))
                estado = conteudo(pasta)
                estados.append({n: estado[n] for n in FICHEIROS})
            finally:
                shutil.rmtree(pasta)
    return estados


def temporarios(estado):
    return sorted(n for n in estado if n.endswith(".tmp"))


def verificar_morte(programa, cenario, chamada, estados, anterior):
    pasta = preparar(cenario["dados"])
    try:
        nome, vez = chamada["nome"], chamada["vez"]
        r = executar(programa, pasta, entrada_de(cenario),
                     ["-o", "/dev/null", "-e", "trace=" + nome,
                      "-e", "inject=%s:signal=SIGKILL:when=%d" % (nome, vez)])
        if r.returncode != -9:
            raise Falha("not killed there (status %d)" % r.returncode)
        depois = conteudo(pasta)
        operacao = chamada["operacao"]
        for ficheiro in FICHEIROS:
            if operacao and operacao[0] == "gravacao":
                permitidos = [estados[operacao[1] - 1][ficheiro], estados[operacao[1]][ficheiro]]
            else:
                permitidos = [anterior[ficheiro]]
            if depois.get(ficheiro) not in permitidos:
                raise Falha("%s is neither old nor new: %r" % (ficheiro, depois.get(ficheiro)))
            copia = ficheiro + ".bak"
            if copia in depois and depois[copia] != cenario["dados"][ficheiro]:
                raise Falha("%s is not a whole copy: %r" % (copia, depois[copia]))
        # Until a save has replaced it, a file that loading copies is copied again.
        carregou_limpo = all(depois[f] != cenario["dados"][f] for f in copiados(cenario))
        novo = executar(programa, pasta, "")
        saida = novo.stdout.decode()
        final = conteudo(pasta)
        if novo.returncode != 0 or novo.stderr:
            raise Falha("the fresh run ended with %d:\n%s" % (novo.returncode, saida))
        if temporarios(final):
            raise Falha("temporary files left after a fresh run: %s" % temporarios(final))
        for ficheiro in FICHEIROS:
            copia = ficheiro + ".bak"
            if copia in final and final[copia] != cenario["dados"][ficheiro]:
                raise Falha("%s is not the original after a fresh run" % copia)
        if carregou_limpo and ("Aviso" in saida or "Erro" in saida):
            raise Falha("the fresh run did not load in full:\n%s" % saida)
        if operacao and operacao[0] == "gravacao":
            perdido = perdido_de(estados[operacao[1] - 1], final)
        else:
            perdido = perdido_de(anterior, final)
        if perdido:
            raise Falha("the fresh run lost what the last completed save held: %s" % perdido)
    finally:
        shutil.rmtree(pasta)


def alvo_de(chamada):
    """What a failure of this call breaks: ("copia", file) for a copy's temporary file,
    ("temporario", file) or ("renomear", file) for a save's, ("pasta", None) for the directory."""
    caminho = chamada["caminho"]
    if caminho == "data":
        return ("pasta", None)
    m = re.fullmatch(r"data/(\w+\.csv)\.bak\.tmp", caminho)
    if m:
        return ("copia", m.group(1))
    m = re.fullmatch(r"data/(\w+\.csv)\.tmp", caminho)
    if m:
        return ("renomear" if chamada["nome"] == "rename" else "temporario", m.group(1))
    return None


def esperado_com_erro(cenario, operacoes, afetadas, alvo, nome, estados):
    """The messages and the final data/ of a run where the operations in afetadas fail."""
    tipo, ficheiro = alvo
    mensagens = []
    ficheiros = dict(cenario["dados"])
    for operacao in operacoes:
        falha = operacao in afetadas
        if operacao[0] == "copia":
            copia = operacao[1] + ".bak"
            if not falha:
                mensagens.append("Aviso: cópia do ficheiro original guardada em data/" + copia)
            else:
                mensagens.append("Erro ao criar a cópia data/" + copia)
            # A copy whose directory sync failed has already been renamed into place.
            if not falha or tipo == "pasta":
                ficheiros[copia] = cenario["dados"][operacao[1]]
            continue
        novo = estados[operacao[1]]
        if not falha:
            mensagens.append(SUCESSO)
            ficheiros.update(novo)
        elif tipo == "pasta":
            mensagens.append("Erro ao escrever data")
            ficheiros.update(novo)
        elif tipo == "renomear":
            mensagens.append("Erro ao escrever data/" + ficheiro)
            for antes in FICHEIROS[: FICHEIROS.index(ficheiro)]:
                ficheiros[antes] = novo[antes]
        elif nome == "openat":
            mensagens.append("Erro ao abrir data/%s para escrita" % ficheiro)
        else:
            mensagens.append("Erro ao escrever data/" + ficheiro)
    return mensagens, ficheiros


def verificar_erro(programa, cenario, chamadas, operacoes, estados, indice, erro):
    chamada = chamadas[indice]
    nome = chamada["nome"]
    mesmas = [c for c in chamadas if c["nome"] == nome and c["caminho"] == chamada["caminho"]]
    vez = mesmas.index(chamada) + 1
    afetadas = []
    for c in mesmas[vez - 1:]:
        if c["operacao"] is not None and c["operacao"] not in afetadas:
            afetadas.append(c["operacao"])
    mensagens, ficheiros = esperado_com_erro(cenario, operacoes, afetadas, alvo_de(chamada), nome,
                                             estados)
    pasta = preparar(cenario["dados"])
    try:
        r = executar(programa, pasta, entrada_de(cenario),
                     ["-o", "/dev/null", "-P", filtro_de(nome, chamada["caminho"], pasta),
                      "-e", "trace=" + nome,
                      "-e", "inject=%s:error=%s:when=%d+" % (nome, erro, vez)])
        saida = r.stdout.decode()
        if MENSAGENS.findall(saida) != mensagens:
            raise Falha("messages %r, expected %r" % (MENSAGENS.findall(saida), mensagens))
        ultima_falhou = operacoes[-1] in afetadas
        if r.returncode != (1 if ultima_falhou else 0):
            raise Falha("status %d" % r.returncode)
        if ultima_falhou and not saida.endswith(SAIDA_FALHADA):
            raise Falha("option 8 did not say that the data were not saved")
        depois = conteudo(pasta)
        if depois != ficheiros:
            raise Falha("data/ holds %r, expected %r" % (depois, ficheiros))
    finally:
        shutil.rmtree(pasta)


def contar_filtradas(programa, cenario, nome, caminho):
    """How many calls strace picks out under this call's -P path: must match the reference."""
    pasta = preparar(cenario["dados"])
    try:
        rastro = os.path.join(pasta, "rastro")
        executar(programa, pasta, entrada_de(cenario),
                 ["-o", rastro, "-P", filtro_de(nome, caminho, pasta), "-e", "trace=" + nome])
        with open(rastro) as f:
            return sum(1 for linha in f if linha.startswith(nome + "("))
    finally:
        shutil.rmtree(pasta)


def varrer(programa, nome_cenario, cenario, falhas):
    chamadas, operacoes = referencia(programa, cenario)
    cenario["operacoes"] = operacoes
    gravacoes = sum(1 for _, grava in cenario["comandos"] if grava)
    if sum(o[0] == "gravacao" for o in operacoes) != gravacoes:
        falhas.append("%s: the reference run did not make %d saves" % (nome_cenario, gravacoes))
        return 0, 0
    estados = estados_por_gravacao(programa, cenario)

    mortes = 0
    anterior = dict(cenario["dados"])
    for chamada in chamadas:
        try:
            verificar_morte(programa, cenario, chamada, estados, anterior)
        except Falha as f:
            falhas.append("%s: kill at %s #%d on %s: %s"
                          % (nome_cenario, chamada["nome"], chamada["vez"], chamada["caminho"], f))
        mortes += 1
        if chamada["operacao"] and chamada["operacao"][0] == "gravacao":
            anterior = dict(estados[chamada["operacao"][1]])

    erros = 0
    for alvo in sorted({(c["nome"], c["caminho"]) for c in chamadas if c["nome"] in ERROS}):
        esperadas = sum(1 for c in chamadas if (c["nome"], c["caminho"]) == alvo)
        if contar_filtradas(programa, cenario, *alvo) != esperadas:
            falhas.append("%s: strace -P %s does not pick out the %d calls of %s"
                          % (nome_cenario, alvo[1], esperadas, alvo[0]))
    for indice, chamada in enumerate(chamadas):
        if chamada["nome"] not in ERROS or chamada["operacao"] is None or not alvo_de(chamada):
            continue
        for erro in ERROS[chamada["nome"]]:
            try:
                verificar_erro(programa, cenario, chamadas, operacoes, estados, indice, erro)
            except Falha as f:
                falhas.append("%s: %s on %s #%d of %s: %s"
                              % (nome_cenario, erro, chamada["nome"], chamada["vez"],
                                 chamada["caminho"], f))
            erros += 1
    return mortes, erros


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if shutil.which("strace") is None:
        print("strace not found: install Debian's package strace")
        return 2
    programa = os.path.abspath(sys.argv[1])
    falhas = []
    mortes = erros = 0
    for nome_cenario, cenario in CENARIOS.items():
        try:
            m, e = varrer(programa, nome_cenario, cenario, falhas)
        except Falha as f:
            falhas.append("%s: %s" % (nome_cenario, f))
            continue
        print("%s: %d kill points, %d error points" % (nome_cenario, m, e))
        mortes += m
        erros += e
    print("kill points tried: %d" % mortes)
    print("error points tried: %d" % erros)
    for falha in falhas:
        print("BROKEN " + falha)
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main())
