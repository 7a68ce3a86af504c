// The program when the system answers otherwise than usual: a failed call of the save, the copy
// or the name search, made to fail under strace (-e inject), an attribute that cannot be read, a
// path near the length limit, a working folder that may not be read, a low descriptor limit, and
// the locks of folders that data files link into.
//
// A test that needs a tool (strace, setpriv) or root says so and is skipped where it cannot be
// had.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "sessao.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::MENU;

const char* const FICHEIRO_PLANTAS = "data/plantas.csv";
const char* const FICHEIRO_REGAS = "data/regas.csv";
const char* const FICHEIRO_TAREFAS = "data/tarefas.csv";

const char* const NOVA_PLANTA = "2\n3\nSalsa\nPetroselinum crispum\n01/03/2026\n5\n";
const char* const NOVA_TAREFA = "6\nMondar a horta\n140\n";
const char* const TAREFA_CRIADA = "Tarefa criada com sucesso!\n";
// A watering of a plant that is not there: loading refuses it and copies the file first.
const char* const REGA_RECUSADA = "3,9,102,300\n";

const char* const GUARDADO = "Dados guardados com sucesso!\n";
const char* const SAIDA = "Dados guardados com sucesso!\nDados guardados. A sair...\n";
const char* const NAO_GUARDADO = "Erro: os dados não foram guardados. A sair...\n";
const char* const EM_MEMORIA = "Aviso: as alterações continuam em memória e serão guardadas na "
                               "próxima gravação bem-sucedida.\n";
const char* const SEM_COPIA_DAS_REGAS =
    "Erro: não há cópia de data/regas.csv; o programa termina sem o substituir.\n";

// A user and a group that no account of the machine has.
constexpr uid_t UTILIZADOR = 4321;
constexpr gid_t GRUPO = 4321;

bool termina_com(const std::string& texto, const std::string& fim) {
    return texto.size() >= fim.size() &&
           texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

// strace with these options, quiet, its trace thrown away: what it is for is the failures it
// injects. LeakSanitizer cannot run under ptrace; the sanitizer build's other checks can.
std::vector<std::string> sob_strace(const std::vector<std::string>& opcoes) {
    std::vector<std::string> comando = {
        "strace", "-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", "/dev/null"};
    comando.insert(comando.end(), opcoes.begin(), opcoes.end());
    return comando;
}

class FalhasSistema : public apoio::ProgramaNoExemplo {
  protected:
    void recomecar() {
        fs::remove_all("data");
        SetUp();
    }

    static void precisar_de_strace() {
        if (!apoio::ha_ferramenta("strace")) {
            GTEST_SKIP() << "needs strace, to make a system call fail";
        }
    }

    // The program run with these calls failing (strace -e inject=... and -P options).
    apoio::Execucao executar_com_falha(const std::string& entrada,
                                       const std::vector<std::string>& opcoes) const {
        return executar(entrada, {}, sob_strace(opcoes));
    }
};

// An attribute that cannot be read is never taken for none: the file would lose its ACL, and its
// group gain the mask's rights. The save fails before it replaces anything, as a write does, and
// a load's copy fails like any copy. Only "not supported" and an attribute removed meanwhile
// count as none.
TEST_F(FalhasSistema, AnAttributeThatCannotBeReadFailsTheSaveOrTheCopy) {
    precisar_de_strace();
    const char* const nome = "user.hortivante.origem";
    struct Caso {
        const char* nome;
        std::string regas;
        std::vector<std::string> opcoes;
        std::string entrada;
        std::string fim;
        int estado;
    };
    const std::string escrita_falhada = "Erro ao escrever data/tarefas.csv\n";
    const std::string falhas =
        TAREFA_CRIADA + escrita_falhada + EM_MEMORIA + MENU + escrita_falhada + NAO_GUARDADO;
    const std::string copia_falhada =
        "Erro ao criar a cópia data/regas.csv.bak\n" + std::string(SEM_COPIA_DAS_REGAS);
    const std::string regas = apoio::exemplo("regas.csv");
    const Caso casos[] = {
        {"the list of names, an I/O error",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=listxattr:error=EIO"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"the list of names, longer than the buffer",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=listxattr:error=ERANGE"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"one value, an I/O error",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=getxattr:error=EIO"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"one value, larger than the buffer",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=getxattr:error=E2BIG"},
         std::string(NOVA_TAREFA) + "8\n",
         falhas,
         1},
        {"the list of a load's copy",
         regas + REGA_RECUSADA,
         {"-P", FICHEIRO_REGAS, "-e", "inject=listxattr:error=EIO"},
         "8\n",
         copia_falhada,
         1},
        {"a value of a load's copy",
         regas + REGA_RECUSADA,
         {"-P", FICHEIRO_REGAS, "-e", "inject=getxattr:error=EACCES"},
         "8\n",
         copia_falhada,
         1},
        {"a file system without attributes",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=listxattr:error=EOPNOTSUPP"},
         std::string(NOVA_TAREFA) + "8\n",
         TAREFA_CRIADA + std::string(GUARDADO) + MENU + SAIDA,
         0},
        {"an attribute removed while the list is read",
         regas,
         {"-P", FICHEIRO_TAREFAS, "-e", "inject=getxattr:error=ENODATA"},
         std::string(NOVA_TAREFA) + "8\n",
         TAREFA_CRIADA + std::string(GUARDADO) + MENU + SAIDA,
         0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, caso.regas);
        for (const char* caminho : {FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
            if (setxattr(caminho, nome, "horta", 5, 0) != 0) {
                GTEST_SKIP() << "the file system takes no user.* extended attribute";
            }
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(caso.entrada, caso.opcoes);
        EXPECT_TRUE(termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, caso.estado);
        if (caso.estado != 0) {
            EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
        }
    }
}

// A new file left 0600 would shut its group out: permission bits that cannot be set fail the
// save as a file that cannot be opened for writing, whether it replaces a file or is new.
TEST_F(FalhasSistema, BitsThatCannotBeSetFailTheSaveAsAnOpen) {
    precisar_de_strace();
    const std::string aberta_falhada = "Erro ao abrir data/tarefas.csv para escrita\n";
    std::string fim = TAREFA_CRIADA + aberta_falhada + EM_MEMORIA + MENU;
    fim += aberta_falhada + NAO_GUARDADO;
    for (const bool existe : {true, false}) {
        SCOPED_TRACE(existe ? "replacing a file" : "a new file");
        recomecar();
        if (!existe) {
            fs::remove(FICHEIRO_TAREFAS);
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao =
            executar_com_falha(std::string(NOVA_TAREFA) + "8\n", {"-e", "inject=fchmod:error=EIO"});
        EXPECT_TRUE(termina_com(execucao.saida, fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// A read that fails while a file is copied is no end of the file, and reading again would meet
// it again: the copy fails at once (the program ends before the menu, as without a copy) and
// leaves no temporary file. Only an interrupted read is read again.
TEST_F(FalhasSistema, AReadThatFailsWhileCopyingFailsTheCopyAtOnce) {
    precisar_de_strace();
    struct Caso {
        const char* erro;
        std::string saida; // after the refused watering's message
        int estado;
    };
    const std::string regas = apoio::exemplo("regas.csv") + REGA_RECUSADA;
    const Caso casos[] = {
        {"EIO", "Erro ao criar a cópia data/regas.csv.bak\n" + std::string(SEM_COPIA_DAS_REGAS), 1},
        {"EINTR", "Aviso: cópia do ficheiro original guardada em data/regas.csv.bak\n", 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.erro);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, regas);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(
            "8\n", {"-P", FICHEIRO_REGAS, "-e",
                    std::string("inject=pread64:error=") + caso.erro + ":when=1"});
        EXPECT_NE(execucao.saida.find("Erro: planta com ID 9 não encontrada\n" + caso.saida),
                  std::string::npos)
            << execucao.saida;
        EXPECT_EQ(execucao.estado, caso.estado);
        auto esperado = antes;
        if (caso.estado == 0) {
            esperado["regas.csv.bak"] = regas;
            esperado["regas.csv"] = apoio::exemplo("regas.csv");
        }
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
    }
}

// Only a name that something occupies is passed over for the next one: a full disk, an I/O error
// or a folder that may not be written would meet .tmp.1 … .tmp.999 alike. The save fails at
// once; here only the first try fails, so a save that tried the next name would succeed.
TEST_F(FalhasSistema, ATemporaryFileThatCannotBeCreatedFailsTheSaveAtOnce) {
    precisar_de_strace();
    const std::string esperado = TAREFA_CRIADA +
                                 std::string("Erro ao abrir data/tarefas.csv para escrita\n") +
                                 EM_MEMORIA + MENU + SAIDA;
    for (const char* erro : {"ENOSPC", "EDQUOT", "EIO", "EACCES", "EROFS"}) {
        SCOPED_TRACE(erro);
        recomecar();
        const apoio::Execucao execucao =
            executar_com_falha(std::string(NOVA_TAREFA) + "8\n",
                               {"-P", "data/tarefas.csv.tmp", "-e",
                                std::string("inject=openat:error=") + erro + ":when=1"});
        EXPECT_TRUE(termina_com(execucao.saida, esperado)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 0);
        EXPECT_FALSE(apoio::existe("data/tarefas.csv.tmp.1"));
    }
}

// A look at a copy's name that answers anything but "no such file" is no free name, and the copy
// fails naming that name. A look that answers "no such file" where an older copy lies must not
// cost that copy, which may hold what exists nowhere else: a copy never replaces a file.
TEST_F(FalhasSistema, ACopyFailsWhenItsNameCannotBeLookedAtAndNeverReplacesAnOlderCopy) {
    precisar_de_strace();
    struct Caso {
        const char* nome;
        std::vector<std::string> ocupados; // as apoio::ocupar_nome takes them
        const char* olhado;                // the name whose look fails
        const char* erro;
        const char* copia; // named in the message
    };
    const Caso casos[] = {
        {"an I/O error", {}, "data/regas.csv.bak", "EIO", "data/regas.csv.bak"},
        {"a look that may not be made, after an older copy",
         {"regas.csv.bak"},
         "data/regas.csv.bak.1",
         "EACCES",
         "data/regas.csv.bak.1"},
        {"too many links on the way", {}, "data/regas.csv.bak", "ELOOP", "data/regas.csv.bak"},
        {"\"no such file\" where an older copy lies",
         {"regas.csv.bak"},
         "data/regas.csv.bak",
         "ENOENT",
         "data/regas.csv.bak"},
    };
    const std::string regas = apoio::exemplo("regas.csv") + REGA_RECUSADA;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, regas);
        for (const std::string& ocupado : caso.ocupados) {
            apoio::ocupar_nome("data", ocupado);
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(
            "8\n", {"-P", caso.olhado, "-e",
                    std::string("inject=newfstatat,lstat:error=") + caso.erro + ":when=1"});
        EXPECT_TRUE(termina_com(execucao.saida, "Erro ao criar a cópia " + std::string(caso.copia) +
                                                    "\n" + SEM_COPIA_DAS_REGAS))
            << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// A name of this many bytes, one of the folders that make a long path.
std::string nome_de(size_t bytes, char letra) {
    return std::string(bytes, letra);
}

// A temporary name that does not fit is no name: cut short, it could name a file of the user's,
// which the save would take for a leftover and remove. data/plantas.csv links to a file whose
// path is 4,093 bytes long, three short of the limit of a path with its terminator: its
// temporary name does not fit, and the file at its cut form (…/plantas.csv.t) is the user's.
TEST_F(FalhasSistema, ATemporaryNameThatDoesNotFitFailsTheSaveAndTouchesNothing) {
    std::string cadeia;
    for (int i = 0; i < 20; ++i) {
        cadeia += (i == 0 ? "" : "/") + nome_de(200, static_cast<char>('a' + i));
    }
    cadeia += "/" + nome_de(4076 - cadeia.size() - 1, 'z');
    ASSERT_EQ(cadeia.size(), 4076u);
    fs::create_directories("data/" + cadeia);
    const std::string final = "data/" + cadeia + "/plantas.csv";
    ASSERT_EQ(final.size(), 4093u);
    fs::rename(FICHEIRO_PLANTAS, final);
    fs::create_symlink(cadeia + "/plantas.csv", FICHEIRO_PLANTAS);
    apoio::escrever_ficheiro(final + ".t", "do utilizador\n");
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
    const std::string falha = "Erro ao abrir data/plantas.csv para escrita\n";
    EXPECT_TRUE(termina_com(execucao.saida, "Intervalo de rega (dias): " + falha + EM_MEMORIA +
                                                MENU + falha + NAO_GUARDADO))
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// Walked name by name, data/plantas.csv is more than 4,096 bytes long, though the kernel follows
// it (each link is short): data/longa links to a chain of 15 folders of 200-byte names, where
// ponte.csv links down 6 more to reais/plantas.csv, and reais belongs to another user. A path
// too long to be checked fails as a look does, before anything is read, never used unchecked.
TEST_F(FalhasSistema, APathTooLongToCheckIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give a folder to another user";
    }
    std::string primeira;
    for (int i = 0; i < 15; ++i) {
        primeira += (i == 0 ? "" : "/") + nome_de(200, static_cast<char>('a' + i));
    }
    std::string segunda;
    for (int i = 0; i < 6; ++i) {
        segunda += nome_de(200, static_cast<char>('p' + i)) + "/";
    }
    fs::create_directories("data/" + primeira);
    fs::create_symlink(primeira, "data/longa");
    const std::string plantas = apoio::ler_ficheiro(FICHEIRO_PLANTAS);
    fs::remove(FICHEIRO_PLANTAS);
    fs::create_symlink("longa/ponte.csv", FICHEIRO_PLANTAS);
    const fs::path antes_de_descer = fs::current_path();
    fs::current_path("data/" + primeira);
    fs::create_directories(segunda + "reais");
    apoio::escrever_ficheiro(segunda + "reais/plantas.csv", plantas);
    ASSERT_EQ(lchown((segunda + "reais").c_str(), UTILIZADOR, GRUPO), 0);
    fs::create_symlink(segunda + "reais/plantas.csv", "ponte.csv");
    fs::current_path(antes_de_descer);
    ASSERT_EQ(apoio::ler_ficheiro(FICHEIRO_PLANTAS), plantas) << "the kernel follows it";
    const auto antes = apoio::conteudo_da_pasta("data");
    const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
    // One line, naming the data path: nothing loaded, no menu.
    EXPECT_EQ(execucao.saida.rfind("Erro: ", 0), 0u) << execucao.saida;
    EXPECT_NE(execucao.saida.find("data/plantas.csv"), std::string::npos) << execucao.saida;
    EXPECT_EQ(execucao.saida.find('\n'), execucao.saida.size() - 1) << execucao.saida;
    EXPECT_EQ(execucao.estado, 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
}

// Gives pasta and everything beneath it, links themselves included, to the user.
void dar_ao_utilizador(const std::string& pasta) {
    ASSERT_EQ(lchown(pasta.c_str(), UTILIZADOR, GRUPO), 0) << pasta;
    std::error_code erro;
    for (fs::recursive_directory_iterator i(pasta, erro), fim; !erro && i != fim;
         i.increment(erro)) {
        ASSERT_EQ(lchown(i->path().c_str(), UTILIZADOR, GRUPO), 0) << i->path();
    }
}

// A working folder that its user may enter but not read (0311) cannot be opened to be synced: the
// first save syncs the whole file system that holds data instead, and only a failure of that
// fails the save. Run as a user to whom reading is refused, through setpriv, from a copy of the
// program inside the folder (no folder above need be open to that user).
TEST_F(FalhasSistema, SavesWorkInAWorkingFolderThatCannotBeRead) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the program as another user";
    }
    if (!apoio::ha_ferramenta("setpriv")) {
        GTEST_SKIP() << "needs setpriv (util-linux), to run the program as another user";
    }
    precisar_de_strace();
    fs::copy_file(apoio::programa(), "hortivante");
    ASSERT_EQ(chmod("hortivante", 0755), 0);
    struct Caso {
        const char* nome;
        std::vector<std::string> opcoes;
        std::string fim;
        int estado;
    };
    const std::string falha = "Erro ao escrever .\n";
    const Caso casos[] = {
        {"the file system synced instead",
         {},
         TAREFA_CRIADA + std::string(GUARDADO) + MENU + SAIDA,
         0},
        {"that sync failing",
         {"-e", "inject=syncfs:error=EIO"},
         TAREFA_CRIADA + falha + EM_MEMORIA + MENU + falha + NAO_GUARDADO,
         1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        dar_ao_utilizador(pasta_.caminho());
        ASSERT_EQ(chmod(".", 0311), 0);
        const auto antes = apoio::conteudo_da_pasta("data");
        std::vector<std::string> comando = sob_strace(caso.opcoes);
        comando.insert(comando.end(),
                       {"setpriv", "--reuid=" + std::to_string(UTILIZADOR),
                        "--regid=" + std::to_string(GRUPO), "--clear-groups", "./hortivante"});
        const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n", {}, comando);
        ASSERT_EQ(chmod(".", 0755), 0);
        EXPECT_TRUE(termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, caso.estado);
        if (caso.estado == 0) {
            EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_TAREFAS).find("Mondar a horta"),
                      std::string::npos);
        } else {
            EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
        }
    }
}

// data/plantas.csv becomes a link to data/reais/plantas.csv, which holds the plants.
void ligar_plantas_a_reais() {
    fs::create_directory("data/reais");
    fs::rename(FICHEIRO_PLANTAS, "data/reais/plantas.csv");
    fs::create_symlink("reais/plantas.csv", FICHEIRO_PLANTAS);
}

// Before its first confirmation a run syncs the data files it does not write: one whose sync
// fails fails the save, named as the program reaches it (its data path, also through a link),
// and the confirmation is not given.
TEST_F(FalhasSistema, AFailedSyncOfAFileTheFirstSaveLeavesUnwrittenFailsItAndNamesTheFile) {
    precisar_de_strace();
    struct Caso {
        const char* nome;
        bool com_ligacao;
        const char* sincronizado; // the file whose sync fails, as reached
        std::string entrada;
        std::string fim;
    };
    const auto falha = [](const char* ficheiro) {
        return "Erro ao escrever " + std::string(ficheiro) + "\n";
    };
    const Caso casos[] = {
        {"the waterings, at option 8", false, FICHEIRO_REGAS, "8\n",
         std::string(MENU) + falha(FICHEIRO_REGAS) + NAO_GUARDADO},
        {"the tasks, at option 8", false, FICHEIRO_TAREFAS, "8\n",
         std::string(MENU) + falha(FICHEIRO_TAREFAS) + NAO_GUARDADO},
        {"the waterings, after a new task", false, FICHEIRO_REGAS, std::string(NOVA_TAREFA) + "8\n",
         TAREFA_CRIADA + falha(FICHEIRO_REGAS) + EM_MEMORIA + MENU + falha(FICHEIRO_REGAS) +
             NAO_GUARDADO},
        {"the plants through a link", true, "data/reais/plantas.csv", "8\n",
         std::string(MENU) + falha(FICHEIRO_PLANTAS) + NAO_GUARDADO},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.com_ligacao) {
            ligar_plantas_a_reais();
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_com_falha(
            caso.entrada, {"-P", caso.sincronizado, "-e", "inject=fsync:error=EIO"});
        EXPECT_TRUE(termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.saida.find(GUARDADO), std::string::npos) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

void limitar_descritores(rlim_t total) {
    const rlimit limite{total, total};
    if (setrlimit(RLIMIT_NOFILE, &limite) != 0) {
        _exit(125);
    }
}

// Each turn another program adds a task to the file while the program waits at the menu, and
// the next command's save copies the file before it replaces it: a copy that kept its file open
// would, a few turns on, leave no descriptor for the saves under a low limit.
TEST_F(FalhasSistema, CopiesOfChangedFilesLeaveNoDescriptorOpen) {
    constexpr int VEZES = 12;
    Sessao sessao = abrir_com_tubos(pasta_.caminho(), [] { limitar_descritores(12); });
    ASSERT_GT(sessao.filho, 0);
    std::string esperado;
    for (int vez = 0; vez < VEZES; ++vez) {
        ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
        const int descritor = open(FICHEIRO_TAREFAS, O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(descritor, 0);
        const std::string linha = "9,Outra " + std::to_string(vez) + ",150,0\n";
        ASSERT_EQ(write(descritor, linha.data(), linha.size()), static_cast<ssize_t>(linha.size()));
        close(descritor);
        const std::string copia =
            "data/tarefas.csv.bak" + (vez == 0 ? std::string() : "." + std::to_string(vez));
        esperado += std::string(vez == 0 ? "" : MENU) +
                    "Descrição da tarefa: Data prevista "
                    "(timestamp): " +
                    TAREFA_CRIADA +
                    "Aviso: data/tarefas.csv foi alterado por "
                    "outro programa; cópia guardada em " +
                    copia + "\n" + GUARDADO;
        ASSERT_EQ(write(sessao.escrita, NOVA_TAREFA, strlen(NOVA_TAREFA)),
                  static_cast<ssize_t>(strlen(NOVA_TAREFA)));
    }
    ASSERT_EQ(write(sessao.escrita, "8\n", 2), 2);
    close(sessao.escrita);
    sessao.escrita = -1;
    esperar_pelo_fim(&sessao);
    close(sessao.leitura);
    int estado = 0;
    waitpid(sessao.filho, &estado, 0);
    EXPECT_NE(sessao.ecra.find(esperado), std::string::npos) << sessao.ecra;
    EXPECT_EQ(sessao.ecra.find("Erro"), std::string::npos) << sessao.ecra;
    EXPECT_TRUE(termina_com(sessao.ecra, SAIDA)) << sessao.ecra;
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
}

// Each folder that a data file links into is locked while the program runs, whatever the order
// of their names: the second folder's name sorts first, the third's between.
TEST_F(FalhasSistema, EveryFolderADataFileLinksIntoIsLockedWhateverItsName) {
    const char* const ligados[][2] = {
        {FICHEIRO_PLANTAS, "zeta"}, {FICHEIRO_REGAS, "alfa"}, {FICHEIRO_TAREFAS, "meio"}};
    for (const auto& ligado : ligados) {
        fs::create_directory(ligado[1]);
        const std::string final =
            std::string(ligado[1]) + "/" + fs::path(ligado[0]).filename().string();
        fs::rename(ligado[0], final);
        fs::create_symlink("../" + final, ligado[0]);
    }
    Sessao sessao = abrir_com_tubos(pasta_.caminho());
    ASSERT_GT(sessao.filho, 0);
    ASSERT_TRUE(esperar(&sessao, "Opcao: ")) << sessao.ecra;
    for (const char* pasta : {"data", "zeta", "alfa", "meio"}) {
        const int descritor = open(pasta, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(descritor, 0) << pasta;
        EXPECT_NE(flock(descritor, LOCK_EX | LOCK_NB), 0) << pasta << " is not locked";
        close(descritor);
    }
    ASSERT_EQ(write(sessao.escrita, "8\n", 2), 2);
    close(sessao.escrita);
    sessao.escrita = -1;
    esperar_pelo_fim(&sessao);
    close(sessao.leitura);
    int estado = 0;
    waitpid(sessao.filho, &estado, 0);
    EXPECT_TRUE(termina_com(sessao.ecra, SAIDA)) << sessao.ecra;
}

} // namespace
