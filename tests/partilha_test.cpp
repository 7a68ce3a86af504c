// The program among other programs, other users and other limits, where a recorded case cannot
// set it up: a hard link between two data files, a file changed while the program waits at the
// menu, a shared folder that two working folders link into, the syncs behind a confirmation,
// read errors on standard input, file-size limits, files of other users, ACLs and extended
// attributes.
//
// A test that needs a tool (strace, setfacl) or root, to run the program as another user through
// setpriv, says so and is skipped where that cannot be had.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"
#include "sessao.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::MENU;

// The example's files, as the fixture writes them into data/.
std::string plantas() {
    return apoio::exemplo("plantas.csv");
}

std::string regas() {
    return apoio::exemplo("regas.csv");
}

std::string tarefas() {
    return apoio::exemplo("tarefas.csv");
}
// What loading those three files prints.
const char* const CARREGAMENTO = "Plantas carregadas: 2\n"
                                 "Rega registada com sucesso!\nRega registada com sucesso!\n"
                                 "Regas carregadas: 2\n"
                                 "Tarefa criada com sucesso!\n"
                                 "Tarefa \"Regar plantas\" concluída com sucesso!\n"
                                 "Tarefa criada com sucesso!\n"
                                 "Tarefas carregadas: 2\n";
// A watering of a plant that is not there: loading refuses it and keeps a copy of the file.
const char* const REGA_RECUSADA = "3,9,102,300\n";

const char* const FICHEIRO_PLANTAS = "data/plantas.csv";
const char* const FICHEIRO_REGAS = "data/regas.csv";
const char* const FICHEIRO_TAREFAS = "data/tarefas.csv";

const char* const NOVA_PLANTA = "2\n3\nSalsa\nPetroselinum crispum\n01/03/2026\n5\n";
const char* const NOVA_TAREFA = "6\nMondar a horta\n140\n";

const char* const GUARDADO = "Dados guardados com sucesso!\n";
const char* const SAIDA = "Dados guardados com sucesso!\nDados guardados. A sair...\n";
const char* const NAO_GUARDADO = "Erro: os dados não foram guardados. A sair...\n";
const char* const EM_MEMORIA = "Aviso: as alterações continuam em memória e serão guardadas na "
                               "próxima gravação bem-sucedida.\n";
const char* const PASTA_OCUPADA =
    "Erro: a pasta data já está a ser usada por outra execução do programa.\n";

// Users and a group that no account of the machine has: the user the program runs as, when not
// root, and a third one.
constexpr uid_t UTILIZADOR = 4321;
constexpr gid_t GRUPO = 4321;
constexpr uid_t TERCEIRO = 4322;
constexpr gid_t GRUPO_ALHEIO = 4322;

void escrever_dados() {
    fs::create_directory("data");
    apoio::escrever_exemplo("data");
}

void recomecar() {
    fs::remove_all("data");
    escrever_dados();
}

// data/plantas.csv becomes a link to data/reais/plantas.csv, which holds the plants.
void ligar_plantas_a_reais() {
    fs::create_directory("data/reais");
    fs::rename(FICHEIRO_PLANTAS, "data/reais/plantas.csv");
    fs::create_symlink("reais/plantas.csv", FICHEIRO_PLANTAS);
}

void acrescentar(const char* caminho, const std::string& bytes) {
    const int descritor = open(caminho, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descritor < 0) {
        ADD_FAILURE() << "cannot open " << caminho;
        return;
    }
    EXPECT_EQ(write(descritor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(descritor);
}

// As an editor saves: a new file renamed over the old one.
void substituir(const char* caminho, const std::string& bytes) {
    const std::string novo = std::string(caminho) + ".editor";
    apoio::escrever_ficheiro(novo, bytes);
    fs::rename(novo, caminho);
}

int estado_de_saida(int estado) {
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

// What a command run to its end printed on its standard output, and its exit status: 127 when it
// could not be started at all.
struct Comando {
    int estado;
    std::string saida;
};

Comando correr(std::vector<std::string> argumentos) {
    std::vector<char*> vetor(argumentos.size() + 1, nullptr);
    std::transform(argumentos.begin(), argumentos.end(), vetor.begin(),
                   [](std::string& argumento) { return argumento.data(); });
    int tubo[2];
    if (pipe(tubo) != 0) {
        return Comando{127, ""};
    }
    fflush(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        const int nulo = open("/dev/null", O_WRONLY);
        dup2(tubo[1], STDOUT_FILENO);
        dup2(nulo, STDERR_FILENO);
        close(tubo[0]);
        close(tubo[1]);
        close(nulo);
        execvp(vetor[0], vetor.data());
        _exit(127);
    }
    close(tubo[1]);
    Comando comando{127, ""};
    char bloco[4096];
    ssize_t lidos = 0;
    while ((lidos = read(tubo[0], bloco, sizeof bloco)) > 0) {
        comando.saida.append(bloco, static_cast<size_t>(lidos));
    }
    close(tubo[0]);
    int estado = 0;
    if (filho > 0 && waitpid(filho, &estado, 0) == filho) {
        comando.estado = estado_de_saida(estado);
    }
    return comando;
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

std::vector<std::string> como_utilizador() {
    return {"setpriv", "--reuid=" + std::to_string(UTILIZADOR), "--regid=" + std::to_string(GRUPO),
            "--clear-groups"};
}

class Partilha : public apoio::ProgramaNoExemplo {
  protected:
    const std::string& pasta() const {
        return pasta_.caminho();
    }
};

// One turn of a dialogue with a program that is left running: once texto is on its screen,
// another program acts (agir, when given), and then the answers are typed.
struct Vez {
    std::string texto;
    std::function<void()> agir;
    std::string respostas;
};

// Runs the program in pasta through pipes, turn by turn, and returns all it showed and how it
// ended.
apoio::Execucao conversar(const std::string& pasta, const std::vector<Vez>& vezes,
                          const std::function<void()>& preparar = {}) {
    Sessao sessao = abrir_com_tubos(pasta, preparar);
    if (sessao.filho <= 0) {
        ADD_FAILURE() << "the program could not be started";
        return apoio::Execucao{"", "", -1};
    }
    for (const Vez& vez : vezes) {
        if (!esperar(&sessao, vez.texto)) {
            ADD_FAILURE() << "never shown: \"" << vez.texto << "\"\n" << sessao.ecra;
            break;
        }
        if (vez.agir) {
            vez.agir();
        }
        EXPECT_EQ(write(sessao.escrita, vez.respostas.data(), vez.respostas.size()),
                  static_cast<ssize_t>(vez.respostas.size()));
    }
    close(sessao.escrita);
    sessao.escrita = -1;
    esperar_pelo_fim(&sessao);
    close(sessao.leitura);
    int estado = 0;
    waitpid(sessao.filho, &estado, 0);
    return apoio::Execucao{sessao.ecra, "", estado_de_saida(estado)};
}

bool termina_com(const std::string& texto, const std::string& fim) {
    return texto.size() >= fim.size() &&
           texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

// Two data paths that are one file would have the save of one table replace the other's records
// (a link between them is a recorded case; git keeps no hard links).
TEST_F(Partilha, TwoDataFilesHardLinkedTogetherAreRefusedBeforeAnythingIsRead) {
    struct Caso {
        const char* primeiro;
        const char* segundo;
    };
    for (const Caso& caso :
         {Caso{FICHEIRO_PLANTAS, FICHEIRO_REGAS}, Caso{FICHEIRO_PLANTAS, FICHEIRO_TAREFAS},
          Caso{FICHEIRO_REGAS, FICHEIRO_TAREFAS}}) {
        SCOPED_TRACE(std::string(caso.primeiro) + " = " + caso.segundo);
        recomecar();
        fs::remove(caso.segundo);
        fs::create_hard_link(caso.primeiro, caso.segundo);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n");
        EXPECT_EQ(execucao.saida, "Erro: " + std::string(caso.primeiro) + " e " + caso.segundo +
                                      " são o mesmo ficheiro.\n");
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// Another user's files are refused before any lock is taken, and a folder held by another
// program is met before the files in it are compared: nothing is looked at more closely than the
// check before it allowed.
TEST_F(Partilha, TheStartUpChecksComeInTheirOrder) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the data folder to another user";
    }
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string saida;
    };
    const Caso casos[] = {
        {"another user's data folder, held by another program",
         [] { ASSERT_EQ(lchown("data", UTILIZADOR, GRUPO), 0); },
         "Erro: data pertence a outro utilizador; o programa não o usa.\n"},
        {"two paths to one file, in a folder held by another program",
         [] {
             fs::remove(FICHEIRO_TAREFAS);
             fs::create_hard_link(FICHEIRO_REGAS, FICHEIRO_TAREFAS);
         },
         PASTA_OCUPADA},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        caso.preparar();
        const int outro = open("data", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(flock(outro, LOCK_EX | LOCK_NB), 0);
        const apoio::Execucao execucao = executar("8\n");
        close(outro);
        EXPECT_EQ(execucao.saida, caso.saida);
        EXPECT_EQ(execucao.estado, 1);
    }
}

// While the program waits at the menu another program replaces, extends or creates a data file:
// what it wrote is kept in a copy before even an option 8 that changed nothing replaces it.
TEST_F(Partilha, AFileAnotherProgramChangedWhileTheProgramWaitedIsCopiedBeforeItIsReplaced) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar; // before the program starts
        std::function<void()> mudar;    // while it waits at the menu
        const char* ficheiro;
        const char* copia;
        std::string alterado; // what the other program left there
        std::string gravado;  // what the save writes
    };
    const std::string alecrim = "3,Alecrim,Salvia rosmarinus,01/02/2026,10,90\n";
    const Caso casos[] = {
        {"replaced by an editor",
         {},
         [&] { substituir(FICHEIRO_PLANTAS, alecrim); },
         FICHEIRO_PLANTAS,
         "data/plantas.csv.bak",
         alecrim,
         plantas()},
        {"appended to",
         {},
         [] { acrescentar(FICHEIRO_REGAS, "3,2,101,300\n"); },
         FICHEIRO_REGAS,
         "data/regas.csv.bak",
         regas() + "3,2,101,300\n",
         regas()},
        {"created where loading found none", [] { fs::remove(FICHEIRO_REGAS); },
         [] { apoio::escrever_ficheiro(FICHEIRO_REGAS, "1,1,90,100\n"); }, FICHEIRO_REGAS,
         "data/regas.csv.bak", "1,1,90,100\n", ""},
        {"with an older copy in place",
         [] { apoio::escrever_ficheiro("data/tarefas.csv.bak", "1,Antiga,1,0\n"); },
         [] { acrescentar(FICHEIRO_TAREFAS, "3,Podar as sebes,130,0\n"); }, FICHEIRO_TAREFAS,
         "data/tarefas.csv.bak.1", tarefas() + "3,Podar as sebes,130,0\n", tarefas()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.preparar) {
            caso.preparar();
        }
        auto esperado = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = conversar(pasta(), {{"Opcao: ", caso.mudar, "8\n"}});
        EXPECT_TRUE(termina_com(execucao.saida, std::string(MENU) + "Aviso: " + caso.ficheiro +
                                                    " foi alterado por outro programa; cópia "
                                                    "guardada em " +
                                                    caso.copia + "\n" + SAIDA))
            << execucao.saida;
        EXPECT_EQ(execucao.estado, 0);
        esperado[fs::path(caso.ficheiro).filename().string()] = caso.gravado;
        esperado[fs::path(caso.copia).filename().string()] = caso.alterado;
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
    }
}

// Without its copy, the other program's records would exist nowhere once replaced: the save
// fails before it replaces anything, and says so after the command and at option 8.
TEST_F(Partilha, WhenTheCopyOfAChangedFileCannotBeMadeTheSaveFailsAndReplacesNothing) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar; // in the test, before the program starts
        std::function<void()> limitar;  // in the program's process
    };
    const Caso casos[] = {
        {"every copy name is taken by a folder",
         [] {
             fs::create_directory("data/plantas.csv.bak");
             for (int n = 1; n < 1000; ++n) {
                 fs::create_directory("data/plantas.csv.bak." + std::to_string(n));
             }
         },
         {}},
        {"the disk takes no file that large", {}, [] { apoio::limitar_ficheiros_a(64, false); }},
    };
    const std::string alterado = plantas() + "3,Alecrim,Salvia rosmarinus,01/02/2026,10,90\n";
    const std::string falha = "Erro ao criar a cópia data/plantas.csv.bak\n";
    const std::string fim =
        "Tarefa criada com sucesso!\n" + falha + EM_MEMORIA + MENU + falha + NAO_GUARDADO;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.preparar) {
            caso.preparar();
        }
        auto esperado = apoio::conteudo_da_pasta("data");
        esperado["plantas.csv"] = alterado;
        const apoio::Execucao execucao = conversar(
            pasta(),
            {{"Opcao: ", [&] { acrescentar(FICHEIRO_PLANTAS, alterado.substr(plantas().size())); },
              std::string(NOVA_TAREFA) + "8\n"}},
            caso.limitar);
        EXPECT_TRUE(termina_com(execucao.saida, fim)) << execucao.saida;
        EXPECT_EQ(execucao.saida.find(GUARDADO), std::string::npos);
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
    }
}

// Once copied, the changed file counts as seen: a save that fails after the copy leaves the next
// save to replace it without a second copy of the same bytes.
TEST_F(Partilha, AChangedFileIsCopiedOnceThoughTheSaveAfterTheCopyFails) {
    const std::string alterado = plantas() + "3,Alecrim,Salvia rosmarinus,01/02/2026,10,90\n";
    const apoio::Execucao execucao =
        conversar(pasta(), {{"Opcao: ",
                             [&] {
                                 acrescentar(FICHEIRO_PLANTAS, alterado.substr(plantas().size()));
                                 // A folder in its place: the rename over it fails.
                                 fs::remove(FICHEIRO_REGAS);
                                 fs::create_directory(FICHEIRO_REGAS);
                             },
                             NOVA_TAREFA},
                            {EM_MEMORIA, [] { fs::remove(FICHEIRO_REGAS); }, "8\n"}});
    EXPECT_TRUE(termina_com(execucao.saida,
                            "Tarefa criada com sucesso!\nAviso: data/plantas.csv foi alterado por "
                            "outro programa; cópia guardada em data/plantas.csv.bak\nErro ao "
                            "escrever data/regas.csv\n" +
                                std::string(EM_MEMORIA) + MENU + SAIDA))
        << execucao.saida;
    EXPECT_EQ(execucao.estado, 0);
    const std::map<std::string, std::string> esperado = {
        {"plantas.csv", plantas()},
        {"plantas.csv.bak", alterado},
        {"regas.csv", regas()},
        {"tarefas.csv", tarefas() + "3,Mondar a horta,140,0\n"},
    };
    EXPECT_EQ(apoio::conteudo_da_pasta("data"), esperado);
}

// Two working folders whose data files link into one shared folder: while one program runs, the
// other is turned away, and it runs once the first has ended.
TEST_F(Partilha, TwoFoldersLinkedIntoOneSharedFolderNeverRunAtOnce) {
    struct Caso {
        const char* nome;
        std::vector<const char*> ligados; // the data files that link into the shared folder
        bool absoluta;
    };
    const Caso casos[] = {
        {"every data file, by relative links", {"plantas.csv", "regas.csv", "tarefas.csv"}, false},
        {"only the tasks, by an absolute link", {"tarefas.csv"}, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("partilhada");
        fs::create_directory("partilhada");
        apoio::escrever_ficheiro("partilhada/plantas.csv", plantas());
        apoio::escrever_ficheiro("partilhada/regas.csv", regas());
        apoio::escrever_ficheiro("partilhada/tarefas.csv", tarefas());
        for (const char* trabalho : {"um", "dois"}) {
            fs::remove_all(trabalho);
            fs::create_directories(std::string(trabalho) + "/data");
            for (const char* nome : {"plantas.csv", "regas.csv", "tarefas.csv"}) {
                apoio::escrever_ficheiro(std::string(trabalho) + "/data/" + nome, "");
            }
            for (const char* nome : caso.ligados) {
                const std::string ligacao = std::string(trabalho) + "/data/" + nome;
                fs::remove(ligacao);
                fs::create_symlink(caso.absoluta ? pasta() + "/partilhada/" + nome
                                                 : std::string("../../partilhada/") + nome,
                                   ligacao);
            }
        }
        const auto partilhada = apoio::conteudo_da_pasta("partilhada");
        apoio::Execucao segundo{"", "", -1};
        const apoio::Execucao primeiro = conversar(
            pasta() + "/um", {{"Opcao: ",
                               [&] {
                                   segundo = apoio::executar_programa(
                                       pasta() + "/dois", std::string(NOVA_TAREFA) + "8\n");
                               },
                               "8\n"}});
        EXPECT_EQ(segundo.saida, PASTA_OCUPADA);
        EXPECT_EQ(segundo.estado, 1);
        EXPECT_EQ(primeiro.estado, 0) << primeiro.saida;
        EXPECT_EQ(apoio::conteudo_da_pasta("partilhada"), partilhada);
        const apoio::Execucao depois = apoio::executar_programa(pasta() + "/dois", "8\n");
        EXPECT_TRUE(termina_com(depois.saida, SAIDA)) << depois.saida;
        EXPECT_EQ(depois.estado, 0);
    }
}

// The program run through setpriv as UTILIZADOR, in a working folder of its own. No folder above
// it need be open to that user (the build may lie under a folder of root's alone): the program
// starts inside it, uses relative paths, and runs as a copy of itself that lies there too.
class OutroUtilizador : public Partilha {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root, to run the program as another user";
        }
        if (!apoio::ha_ferramenta("setpriv")) {
            GTEST_SKIP() << "needs setpriv (util-linux), to run the program as another user";
        }
        Partilha::SetUp();
        fs::copy_file(apoio::programa(), "hortivante");
        fs::permissions("hortivante", fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        dar_ao_utilizador(pasta());
    }

    // The path of the built program follows the copy's as an argument, which the program
    // ignores.
    apoio::Execucao executar_como_utilizador(const std::string& entrada) const {
        std::vector<std::string> comando = como_utilizador();
        comando.emplace_back("./hortivante");
        return executar(entrada, {}, comando);
    }
};

// A lock that cannot be taken is no lock: the program does not run unlocked.
TEST_F(OutroUtilizador, AFolderThatExistsButCannotBeOpenedForTheLockStopsTheProgram) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        const char* pasta;
    };
    const Caso casos[] = {
        {"data may be entered but not read", [] { ASSERT_EQ(chmod("data", 0300), 0); }, "data"},
        {"the folder a link leads to may be entered but not read",
         [] {
             ligar_plantas_a_reais();
             ASSERT_EQ(chmod("data/reais", 0300), 0);
         },
         "data/reais"},
        {"data is a link to itself",
         [] {
             fs::remove_all("data");
             fs::create_symlink("data", "data");
         },
         "data"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("data");
        escrever_dados();
        caso.preparar();
        dar_ao_utilizador(pasta());
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_como_utilizador(std::string(NOVA_TAREFA) + "8\n");
        EXPECT_EQ(execucao.saida,
                  "Erro: não foi possível bloquear a pasta " + std::string(caso.pasta) + ".\n");
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// Root's files are no other user's; a third user's are.
TEST_F(OutroUtilizador, RootsFilesAreUsedAndAThirdUsersAreRefused) {
    struct Caso {
        const char* nome;
        const char* caminho; // given to dono
        const char* alheio;  // what the program refuses; nullptr: it runs
        uid_t dono;
        bool com_ligacao; // data/plantas.csv is a link to data/reais/plantas.csv
    };
    const Caso casos[] = {
        {"root's data folder", "data", nullptr, 0, false},
        {"root's data file", FICHEIRO_PLANTAS, nullptr, 0, false},
        {"root's link on the way", FICHEIRO_PLANTAS, nullptr, 0, true},
        {"a third user's data file", FICHEIRO_TAREFAS, FICHEIRO_TAREFAS, TERCEIRO, false},
        {"a third user's link on the way", FICHEIRO_PLANTAS, FICHEIRO_PLANTAS, TERCEIRO, true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.com_ligacao) {
            ligar_plantas_a_reais();
        }
        dar_ao_utilizador(pasta());
        ASSERT_EQ(lchown(caso.caminho, caso.dono, caso.dono), 0);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar_como_utilizador("8\n");
        if (caso.alheio == nullptr) {
            EXPECT_EQ(execucao.saida, std::string(CARREGAMENTO) + MENU + SAIDA);
            EXPECT_EQ(execucao.estado, 0);
        } else {
            EXPECT_EQ(execucao.saida, "Erro: " + std::string(caso.alheio) +
                                          " pertence a outro utilizador; o programa não o usa.\n");
            EXPECT_EQ(execucao.estado, 1);
        }
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// A group the user is not in cannot be given to the new file, which gets the user's own: that
// group must not gain what the old one had.
TEST_F(OutroUtilizador, WhenTheGroupCannotBeKeptTheGroupGetsTheBitsOthersHave) {
    struct Caso {
        const char* nome;
        gid_t grupo;
        mode_t modo;
    };
    for (const Caso& caso : {Caso{"the user's own group", GRUPO, 0664},
                             Caso{"a group the user is not in", GRUPO_ALHEIO, 0644}}) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        dar_ao_utilizador(pasta());
        ASSERT_EQ(chown(FICHEIRO_PLANTAS, UTILIZADOR, caso.grupo), 0);
        ASSERT_EQ(chmod(FICHEIRO_PLANTAS, 0664), 0);
        const apoio::Execucao execucao = executar_como_utilizador(std::string(NOVA_PLANTA) + "8\n");
        EXPECT_TRUE(termina_com(execucao.saida, SAIDA)) << execucao.saida;
        struct stat estado {};
        ASSERT_EQ(stat(FICHEIRO_PLANTAS, &estado), 0);
        EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
        EXPECT_EQ(estado.st_uid, UTILIZADOR);
        EXPECT_EQ(estado.st_gid, GRUPO);
        EXPECT_EQ(estado.st_mode & 07777, caso.modo);
    }
}

// Root running in another user's folder must not follow that user's links, nor copy or replace
// that user's files: whatever on the way belongs to another user stops the program at once.
TEST_F(Partilha, AsRootWhateverOfAnotherUserOnTheWayStopsTheProgram) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give files to another user";
    }
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string alheio;
    };
    const auto dar = [](const std::string& caminho) {
        ASSERT_EQ(lchown(caminho.c_str(), UTILIZADOR, GRUPO), 0) << caminho;
    };
    const Caso casos[] = {
        {"the data folder", [&] { dar("data"); }, "data"},
        {"a data file", [&] { dar(FICHEIRO_REGAS); }, FICHEIRO_REGAS},
        {"a link to a data file",
         [&] {
             ligar_plantas_a_reais();
             dar(FICHEIRO_PLANTAS);
         },
         FICHEIRO_PLANTAS},
        {"a link further on the way",
         [&] {
             ligar_plantas_a_reais();
             fs::remove(FICHEIRO_PLANTAS);
             fs::create_symlink("ponte", FICHEIRO_PLANTAS);
             fs::create_symlink("reais/plantas.csv", "data/ponte");
             dar("data/ponte");
         },
         "data/ponte"},
        {"a link in a folder's place on the way",
         [&] {
             ligar_plantas_a_reais();
             fs::remove(FICHEIRO_PLANTAS);
             fs::create_symlink("ponte/plantas.csv", FICHEIRO_PLANTAS);
             fs::create_symlink("reais", "data/ponte");
             dar("data/ponte");
         },
         "data/ponte"},
        {"the folder a link leads to",
         [&] {
             ligar_plantas_a_reais();
             dar("data/reais");
         },
         "data/reais"},
        {"the file a link leads to",
         [&] {
             ligar_plantas_a_reais();
             dar("data/reais/plantas.csv");
         },
         "data/reais/plantas.csv"},
        {"the folder an absolute link leads to",
         [&] {
             fs::create_directory("fora");
             fs::rename(FICHEIRO_TAREFAS, "fora/tarefas.csv");
             fs::create_symlink(pasta() + "/fora/tarefas.csv", FICHEIRO_TAREFAS);
             dar("fora");
         },
         pasta() + "/fora"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        fs::remove_all("fora");
        caso.preparar();
        const auto antes = apoio::conteudo_da_pasta(".");
        const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n");
        EXPECT_EQ(execucao.saida,
                  "Erro: " + caso.alheio + " pertence a outro utilizador; o programa não o usa.\n");
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("."), antes);
    }
}

// strace and its options, the trace written to rastro in the working folder. LeakSanitizer
// cannot run under ptrace; the sanitizer build's other checks can.
std::vector<std::string> sob_strace(const std::vector<std::string>& opcoes) {
    std::vector<std::string> comando = {
        "strace", "-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", "rastro", "-s", "65536"};
    comando.insert(comando.end(), opcoes.begin(), opcoes.end());
    return comando;
}

// One system call of a trace.
struct Chamada {
    std::string nome;
    std::string argumentos;
    std::string resultado;
};

std::vector<Chamada> ler_rastro(const std::string& caminho) {
    std::vector<Chamada> chamadas;
    const std::string rastro = apoio::ler_ficheiro(caminho);
    size_t inicio = 0;
    while (inicio < rastro.size()) {
        size_t fim = rastro.find('\n', inicio);
        fim = fim == std::string::npos ? rastro.size() : fim;
        const std::string linha = rastro.substr(inicio, fim - inicio);
        inicio = fim + 1;
        // "PID  name(arguments) = result"; signals and exits are not calls.
        const size_t nome = linha.find_first_not_of(' ', linha.find_first_not_of("0123456789"));
        // Short calls have their results aligned: blanks may stand before the " = ".
        const size_t abre = linha.find('(', nome);
        const size_t igual = linha.rfind(" = ");
        const size_t fecha = igual == std::string::npos ? igual : linha.rfind(')', igual);
        if (nome == std::string::npos || abre == std::string::npos || fecha == std::string::npos ||
            fecha < abre) {
            continue;
        }
        chamadas.push_back(Chamada{linha.substr(nome, abre - nome),
                                   linha.substr(abre + 1, fecha - abre - 1),
                                   linha.substr(igual + 3)});
    }
    return chamadas;
}

// The path that strace -y shows for a descriptor ("3</tmp/x/data/plantas.csv>"), taken from the
// working folder pasta ("data/plantas.csv", "." for pasta itself).
std::string caminho_do_descritor(const std::string& argumentos, const std::string& pasta) {
    const size_t abre = argumentos.find('<');
    const size_t fecha = argumentos.rfind('>');
    if (abre == std::string::npos || fecha == std::string::npos || fecha < abre) {
        return argumentos;
    }
    const std::string caminho = argumentos.substr(abre + 1, fecha - abre - 1);
    if (caminho == pasta) {
        return ".";
    }
    return caminho.rfind(pasta + "/", 0) == 0 ? caminho.substr(pasta.size() + 1) : caminho;
}

// Before the first "Dados guardados com sucesso!" of a run, every data file it covers is on the
// disk, written or not, and so are data and the working folder: a run killed after an earlier
// run's rename and before its folder sync leaves that rename in memory only. Later saves sync
// what they write, and nothing when nothing changed.
TEST_F(Partilha, AConfirmationCoversOnlyWhatIsOnTheDiskAndLaterSavesSyncOnlyWhatTheyWrite) {
    if (!apoio::ha_ferramenta("strace")) {
        GTEST_SKIP() << "needs strace, to see the syncs";
    }
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::string entrada;
        std::vector<std::string> opcoes; // more strace options
        // The paths synced successfully before each confirmation, and after the last one.
        std::vector<std::vector<std::string>> sincronizados;
        const char* mostrado; // shown on the way, or nullptr
    };
    const std::vector<std::string> tudo = {"data/plantas.csv", "data/regas.csv", "data/tarefas.csv",
                                           "data", "."};
    const Caso casos[] = {
        {"option 8 right after the load", {}, "8\n", {}, {tudo, {}}, nullptr},
        {"a refused command, then option 8", {}, "7\n9\n8\n", {}, {tudo, {}, {}}, nullptr},
        {"two new tasks, then option 8",
         {},
         std::string(NOVA_TAREFA) + "6\nPodar as sebes\n150\n8\n",
         {},
         {{"data/tarefas.csv.tmp", "data/plantas.csv", "data/regas.csv", "data", ".", "data"},
          {"data/tarefas.csv.tmp", "data"},
          {},
          {}},
         nullptr},
        {"the plants through a link",
         ligar_plantas_a_reais,
         "8\n",
         {},
         {{"data/reais/plantas.csv", "data/regas.csv", "data/tarefas.csv", "data/reais", "data",
           "."},
          {}},
         nullptr},
        {"the first save's sync failed",
         {},
         "7\n9\n8\n",
         {"-e", "inject=fsync:error=EIO:when=1"},
         {tudo, {}},
         "Erro ao escrever data/plantas.csv\n"},
    };
    const std::string pasta_real = fs::canonical(pasta()).string();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        if (caso.preparar) {
            caso.preparar();
        }
        std::vector<std::string> opcoes = {"-y", "-e",
                                           "trace=fsync,fdatasync,syncfs,write,rename,renameat,"
                                           "renameat2"};
        opcoes.insert(opcoes.end(), caso.opcoes.begin(), caso.opcoes.end());
        const apoio::Execucao execucao = executar(caso.entrada, {}, sob_strace(opcoes));
        EXPECT_EQ(execucao.estado, 0) << execucao.saida;
        if (caso.mostrado != nullptr) {
            EXPECT_NE(execucao.saida.find(std::string(caso.mostrado) + EM_MEMORIA),
                      std::string::npos)
                << execucao.saida;
        }
        std::vector<std::vector<std::string>> sincronizados(1);
        for (const Chamada& chamada : ler_rastro("rastro")) {
            if ((chamada.nome == "fsync" || chamada.nome == "fdatasync") &&
                chamada.resultado == "0") {
                sincronizados.back().push_back(
                    caminho_do_descritor(chamada.argumentos, pasta_real));
            } else if (chamada.nome == "write" && chamada.argumentos.rfind("1<", 0) == 0 &&
                       chamada.argumentos.find("Dados guardados com sucesso!") !=
                           std::string::npos) {
                sincronizados.emplace_back();
            }
        }
        auto esperados = caso.sincronizados;
        for (auto* lista : {&sincronizados, &esperados}) {
            for (std::vector<std::string>& caminhos : *lista) {
                std::sort(caminhos.begin(), caminhos.end());
            }
        }
        EXPECT_EQ(sincronizados, esperados) << apoio::ler_ficheiro("rastro");
        fs::remove("rastro");
    }
}

// No one but the owner may open a temporary file or a copy while it is being made: each is
// created 0600, whatever the umask, and gets its owner and bits before its first byte.
TEST_F(Partilha, NewFilesAreCreatedForTheOwnerAloneAndGetTheirBitsBeforeAnyByte) {
    if (!apoio::ha_ferramenta("strace")) {
        GTEST_SKIP() << "needs strace, to see how files are created";
    }
    apoio::escrever_ficheiro(FICHEIRO_REGAS, regas() + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_PLANTAS, FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
        ASSERT_EQ(chmod(caminho, 0640), 0);
    }
    const apoio::Execucao execucao = executar(
        std::string(NOVA_TAREFA) + "8\n", [] { umask(0); },
        sob_strace({"-e", "trace=openat,fchown,fchmod,write,close"}));
    EXPECT_TRUE(termina_com(execucao.saida, SAIDA)) << execucao.saida;
    const std::vector<Chamada> chamadas = ler_rastro("rastro");
    std::vector<std::string> criados;
    for (size_t i = 0; i < chamadas.size(); ++i) {
        if (chamadas[i].nome != "openat" ||
            chamadas[i].argumentos.find("O_CREAT") == std::string::npos) {
            continue;
        }
        const std::string& argumentos = chamadas[i].argumentos;
        const size_t nome = argumentos.find('"') + 1;
        criados.push_back(argumentos.substr(nome, argumentos.find('"', nome) - nome));
        EXPECT_TRUE(termina_com(argumentos, ", O_WRONLY|O_CREAT|O_EXCL|O_CLOEXEC, 0600"))
            << argumentos;
        // The calls on the new descriptor, up to its close: owner, then bits, then the bytes.
        const std::string descritor = chamadas[i].resultado + ",";
        std::vector<std::string> depois;
        for (size_t j = i + 1; j < chamadas.size(); ++j) {
            const Chamada& seguinte = chamadas[j];
            if (seguinte.nome == "close" && seguinte.argumentos + "," == descritor) {
                break;
            }
            if (seguinte.argumentos.rfind(descritor, 0) == 0 &&
                (depois.empty() || depois.back() != seguinte.nome)) {
                depois.push_back(seguinte.nome);
            }
        }
        EXPECT_EQ(depois, (std::vector<std::string>{"fchown", "fchmod", "write"})) << argumentos;
    }
    EXPECT_EQ(criados, (std::vector<std::string>{"data/regas.csv.bak.tmp", "data/regas.csv.tmp",
                                                 "data/tarefas.csv.tmp"}));
    for (const char* caminho : {"data/regas.csv.bak", FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
        struct stat estado {};
        ASSERT_EQ(stat(caminho, &estado), 0) << caminho;
        EXPECT_EQ(estado.st_mode & 07777, 0640u) << caminho;
    }
    fs::remove("rastro");
}

// A read error is no end the user chose: the program says so, saves as option 8 does, and ends
// with status 1 whatever that save did.
TEST_F(Partilha, AReadErrorOnStandardInputIsReportedAndTheRunFails) {
    struct Caso {
        const char* nome;
        bool com_dados;
        std::string depois; // after the prompt at which the read failed
    };
    const Caso casos[] = {
        {"with a data folder", true,
         "\nErro: não foi possível ler a entrada.\n" + std::string(SAIDA)},
        {"without a data folder", false,
         "\nErro: não foi possível ler a entrada.\nErro ao abrir data/plantas.csv para escrita\n" +
             std::string(NAO_GUARDADO)},
    };
    // A directory can be opened but not read: read fails with EISDIR.
    const auto entrada_numa_pasta = [] {
        const int pasta = open(".", O_RDONLY | O_DIRECTORY);
        if (pasta < 0 || dup2(pasta, STDIN_FILENO) < 0) {
            _exit(125);
        }
        close(pasta);
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove_all("data");
        if (caso.com_dados) {
            escrever_dados();
        }
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao = executar("", entrada_numa_pasta);
        EXPECT_TRUE(termina_com(execucao.saida, MENU + caso.depois)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// Waits until the process sleeps in a read of its standard input, or in the wait before it.
// False when it does not within a few seconds.
bool esperar_leitura_da_entrada(pid_t processo) {
    const std::string caminho = "/proc/" + std::to_string(processo) + "/syscall";
    const std::string leitura = std::to_string(SYS_read) + " 0x0 ";
    const std::string espera = std::to_string(SYS_ppoll) + " ";
    for (int vez = 0; vez < 500; ++vez) {
        const std::string chamada = apoio::ler_ficheiro(caminho);
        if (chamada.rfind(leitura, 0) == 0 || chamada.rfind(espera, 0) == 0) {
            return true;
        }
        const timespec pausa{0, 10'000'000};
        nanosleep(&pausa, nullptr);
    }
    return false;
}

// A terminal that goes away while the program reads from it: the read it is waiting in fails
// with EIO (one begun after the hang-up would see an end of file instead, so the test waits until
// the program sleeps in its read). The terminal is only the program's input, not its controlling
// terminal, so no hang-up signal ends it first, and its output goes to a pipe that outlives the
// terminal.
TEST_F(Partilha, AReadErrorInTheMiddleOfADialogueDropsTheUnfinishedCommand) {
#ifdef HORTIVANTE_SOB_EMULADOR
    GTEST_SKIP() << "waits on the program's system call, which an emulator shows as its own";
#endif
    if (apoio::ler_ficheiro("/proc/self/syscall").empty()) {
        GTEST_SKIP() << "needs /proc/PID/syscall, to know when the program waits for input";
    }
    int mestre = -1;
    int escravo = -1;
    ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
    Sessao sessao = abrir_com_tubos(pasta(), [&] {
        dup2(escravo, STDIN_FILENO);
        close(escravo);
        close(mestre);
    });
    close(escravo);
    ASSERT_GT(sessao.filho, 0);
    close(sessao.escrita);
    sessao.escrita = mestre;
    responder(&sessao, "Opcao: ", "2");
    responder(&sessao, "ID da planta: ", "3");
    ASSERT_TRUE(esperar(&sessao, "Nome: ")) << sessao.ecra;
    EXPECT_TRUE(esperar_leitura_da_entrada(sessao.filho));
    close(mestre);
    sessao.escrita = -1;
    esperar_pelo_fim(&sessao);
    close(sessao.leitura);
    int estado = 0;
    waitpid(sessao.filho, &estado, 0);
    EXPECT_EQ(sessao.ecra, std::string(CARREGAMENTO) + MENU +
                               "ID da planta: Nome: \nErro: não foi possível ler a entrada.\n" +
                               SAIDA);
    EXPECT_EQ(estado_de_saida(estado), 1);
    EXPECT_EQ(apoio::ler_ficheiro(FICHEIRO_PLANTAS), plantas());
}

// The limit's signal is left at its default, which would kill the program part-way with its
// temporary file left behind: the write must fail instead, through the save's or copy's own
// message.
TEST_F(Partilha, AFileSizeLimitFailsTheWriteInsteadOfKillingTheProgram) {
    struct Caso {
        const char* nome;
        std::string regas;
        std::string entrada;
        std::string fim; // how the output ends
    };
    const Caso casos[] = {
        {"a save", regas(), std::string(NOVA_TAREFA) + "8\n",
         "Erro ao escrever data/tarefas.csv\n" + std::string(NAO_GUARDADO)},
        {"a load's copy", regas() + REGA_RECUSADA, "8\n",
         "Erro ao criar a cópia data/regas.csv.bak\n"
         "Erro: não há cópia de data/regas.csv; o programa termina sem o substituir.\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        apoio::escrever_ficheiro(FICHEIRO_REGAS, caso.regas);
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao =
            executar(caso.entrada, [] { apoio::limitar_ficheiros_a(30, false); });
        EXPECT_TRUE(termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// After a command whose save failed, the user must know that the change is still in memory and
// not enter it again; option 8 and the end of the input, which end the run, say the data were
// not saved. Here the writes fail (a file-size limit, its signal ignored).
TEST_F(Partilha, AFailedSaveOfACommandSaysTheChangeIsStillInMemory) {
    struct Caso {
        const char* nome;
        std::string entrada;
        std::string fim; // how the output ends
    };
    const std::string apos_tarefa =
        "Tarefa criada com sucesso!\nErro ao escrever data/tarefas.csv\n" + std::string(EM_MEMORIA);
    const std::string fim_da_entrada = std::string(MENU) + "\n";
    const auto nao_guardado = [](const char* ficheiro) {
        return "Erro ao escrever " + std::string(ficheiro) + "\n" + NAO_GUARDADO;
    };
    const Caso casos[] = {
        {"option 2", NOVA_PLANTA,
         "Intervalo de rega (dias): Erro ao escrever data/plantas.csv\n" + std::string(EM_MEMORIA) +
             fim_da_entrada + nao_guardado(FICHEIRO_PLANTAS)},
        {"option 3", "3\n1\n250\n",
         "Rega registada com sucesso!\nErro ao escrever data/regas.csv\n" +
             std::string(EM_MEMORIA) + fim_da_entrada + nao_guardado(FICHEIRO_REGAS)},
        {"option 6", NOVA_TAREFA, apos_tarefa + fim_da_entrada + nao_guardado(FICHEIRO_TAREFAS)},
        {"option 7", "7\n2\n",
         "Tarefa \"Adubar a roseira\" concluída com sucesso!\nErro ao escrever "
         "data/tarefas.csv\n" +
             std::string(EM_MEMORIA) + fim_da_entrada + nao_guardado(FICHEIRO_TAREFAS)},
        {"option 8", std::string(NOVA_TAREFA) + "8\n",
         apos_tarefa + MENU + nao_guardado(FICHEIRO_TAREFAS)},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        const auto antes = apoio::conteudo_da_pasta("data");
        const apoio::Execucao execucao =
            executar(caso.entrada, [] { apoio::limitar_ficheiros_a(10, true); });
        EXPECT_TRUE(termina_com(execucao.saida, caso.fim)) << execucao.saida;
        EXPECT_EQ(execucao.estado, 1);
        EXPECT_EQ(apoio::conteudo_da_pasta("data"), antes);
    }
}

// The file's ACL as getfacl shows it, with numeric identifiers.
std::string ler_acl(const std::string& caminho) {
    return correr({"getfacl", "--omit-header", "--numeric", "--absolute-names", caminho}).saida;
}

bool dar_acl(const std::string& caminho, const std::string& regras, bool por_omissao = false) {
    std::vector<std::string> comando = {"setfacl"};
    if (por_omissao) {
        comando.emplace_back("-d");
    }
    comando.insert(comando.end(), {"-m", regras, caminho});
    return correr(comando).estado == 0;
}

bool ha_acl() {
    return apoio::ha_ferramenta("setfacl") && apoio::ha_ferramenta("getfacl");
}

// A named user with a mask narrower than that user's entry: a chmod after the ACL would rewrite
// the mask, and a file that lost its ACL would show no named user at all.
TEST_F(Partilha, ASaveAndALoadsCopyKeepTheFilesACLWithItsMask) {
    if (!ha_acl()) {
        GTEST_SKIP() << "needs setfacl and getfacl (acl)";
    }
    apoio::escrever_ficheiro(FICHEIRO_REGAS, regas() + REGA_RECUSADA);
    const std::string regras = "u:" + std::to_string(UTILIZADOR) + ":rw,g::r,m::r,o::---";
    if (!dar_acl(FICHEIRO_PLANTAS, regras) || !dar_acl(FICHEIRO_REGAS, regras)) {
        GTEST_SKIP() << "the file system takes no ACL";
    }
    const std::string acl = ler_acl(FICHEIRO_PLANTAS);
    ASSERT_NE(acl.find("user:4321:rw-"), std::string::npos) << acl;
    ASSERT_NE(acl.find("mask::r--"), std::string::npos) << acl;
    const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
    EXPECT_TRUE(termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
    EXPECT_EQ(apoio::ler_ficheiro("data/regas.csv.bak"), regas() + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_PLANTAS, "data/regas.csv.bak", FICHEIRO_REGAS}) {
        EXPECT_EQ(ler_acl(caminho), acl) << caminho;
    }
}

// The new file takes its attributes from the file it replaces, not from its folder: a default
// ACL that the old file did not have gives the new one no access ACL.
TEST_F(Partilha, ASaveDropsTheACLThatTheFoldersDefaultGaveTheNewFile) {
    if (!ha_acl()) {
        GTEST_SKIP() << "needs setfacl and getfacl (acl)";
    }
    const std::string sem_acl = ler_acl(FICHEIRO_PLANTAS);
    if (!dar_acl("data", "u:" + std::to_string(UTILIZADOR) + ":rwx", true)) {
        GTEST_SKIP() << "the file system takes no ACL";
    }
    const apoio::Execucao execucao = executar(std::string(NOVA_PLANTA) + "8\n");
    EXPECT_TRUE(termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
    EXPECT_EQ(ler_acl(FICHEIRO_PLANTAS), sem_acl);
}

// The group that the new file cannot keep must not get, through the ACL's owning-group entry,
// what the old group had; the named user and the mask stay as they were.
TEST_F(OutroUtilizador, WhenTheGroupCannotBeKeptTheACLsOwningGroupGetsWhatOthersHave) {
    if (!ha_acl()) {
        GTEST_SKIP() << "needs setfacl and getfacl (acl)";
    }
    ASSERT_EQ(chown(FICHEIRO_PLANTAS, UTILIZADOR, GRUPO_ALHEIO), 0);
    if (!dar_acl(FICHEIRO_PLANTAS, "u::rw,u:4323:rw,g::rw,m::rw,o::r")) {
        GTEST_SKIP() << "the file system takes no ACL";
    }
    const apoio::Execucao execucao = executar_como_utilizador(std::string(NOVA_PLANTA) + "8\n");
    EXPECT_TRUE(termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_PLANTAS).find("3,Salsa"), std::string::npos);
    EXPECT_EQ(ler_acl(FICHEIRO_PLANTAS), "user::rw-\n"
                                         "user:4323:rw-\n"
                                         "group::r--\n"
                                         "mask::rw-\n"
                                         "other::r--\n\n");
}

// The value of a user.* extended attribute; empty when it has none.
std::string ler_atributo(const char* caminho, const char* nome) {
    char valor[256];
    const ssize_t tamanho = getxattr(caminho, nome, valor, sizeof valor);
    return tamanho > 0 ? std::string(valor, static_cast<size_t>(tamanho)) : "";
}

TEST_F(Partilha, ASaveAndALoadsCopyKeepTheFilesExtendedAttributes) {
    const char* const nome = "user.hortivante.origem";
    const std::string valor = "horta do quintal";
    apoio::escrever_ficheiro(FICHEIRO_REGAS, regas() + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_REGAS, FICHEIRO_TAREFAS}) {
        if (setxattr(caminho, nome, valor.data(), valor.size(), 0) != 0) {
            GTEST_SKIP() << "the file system takes no user.* extended attribute: "
                         << strerror(errno);
        }
    }
    const apoio::Execucao execucao = executar(std::string(NOVA_TAREFA) + "8\n");
    EXPECT_TRUE(termina_com(execucao.saida, SAIDA)) << execucao.saida;
    EXPECT_NE(apoio::ler_ficheiro(FICHEIRO_TAREFAS).find("Mondar a horta"), std::string::npos);
    EXPECT_EQ(apoio::ler_ficheiro("data/regas.csv.bak"), regas() + REGA_RECUSADA);
    for (const char* caminho : {FICHEIRO_TAREFAS, "data/regas.csv.bak", FICHEIRO_REGAS}) {
        EXPECT_EQ(ler_atributo(caminho, nome), valor) << caminho;
    }
}

} // namespace
