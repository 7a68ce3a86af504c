// Test support: standard input from real files, standard output captured, scratch working
// directories, the example data set, and the one runner of the program and of every other
// command a test starts.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "apoio.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace apoio {

namespace {

// Runs commands and in-process actions for tests and gathers what they leave behind: output, exit
// state and files. A command's input goes through a temporary file that is removed once opened;
// the forked child takes it and two pipes as its standard streams, and the parent drains both
// pipes before it waits for the end. Code called directly gets the test process's own stdin or
// stdout redirected instead. The working directory and those streams belong to the whole process,
// so the scratch-folder object returns to the former directory when destroyed, and a capture puts
// stdout back once its action returns.
std::string criar_pasta(const char* modelo) {
    std::string caminho = (std::filesystem::temp_directory_path() / modelo).string();
    if (mkdtemp(caminho.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    return caminho;
}

void remover_entrada(const std::string& caminho) {
    std::error_code ignorado;
    // Deletes the folder around the file, so it may only be given a path from escrever_entrada:
    // for "/tmp/d/entrada" all of "/tmp/d" goes.
    std::filesystem::remove_all(std::filesystem::path(caminho).parent_path(), ignorado);
}

// A file of these bytes, for standard input, in a folder of its own. Its caller removes both as
// soon as the file is open, so that nothing is left behind however the test ends.
std::string escrever_entrada(const std::string& bytes) {
    std::string caminho = criar_pasta("hortivante-entrada-XXXXXX") + "/entrada";
    try {
        escrever_ficheiro(caminho, bytes);
    } catch (...) {
        // The caller never receives the path when the write throws, so the folder has to be
        // removed here.
        remover_entrada(caminho);
        throw;
    }
    return caminho;
}

// A test may take away the rights to a folder it made; they are given back so that the folder
// can be removed.
void permitir_remocao(const std::filesystem::path& pasta) {
    std::error_code ignorado;
    // Comes before the listing below, which needs read and search rights on the folder. The
    // owner's bits are added to those already there.
    std::filesystem::permissions(pasta, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignorado);
    std::error_code erro;
    for (std::filesystem::directory_iterator i(pasta, erro), fim; !erro && i != fim;
         i.increment(erro)) {
        // is_directory follows links, so the second test keeps the walk from changing rights
        // outside the tree or going round a loop of links.
        if (i->is_directory(ignorado) && !i->is_symlink(ignorado)) {
            permitir_remocao(i->path());
        }
    }
}

void remover_pasta(const std::string& caminho) {
    std::error_code erro;
    std::filesystem::remove_all(caminho, erro);
    // The walk that restores rights is made only after a plain removal has failed; an error of the
    // second attempt is dropped.
    if (erro) {
        permitir_remocao(caminho);
        std::filesystem::remove_all(caminho, erro);
    }
}

// No run of a command may take this long: a hang fails the test instead of the whole suite.
constexpr unsigned SEGUNDOS_MAXIMOS = 60;

} // namespace

std::string programa() {
    return HORTIVANTE_PROGRAMA;
}

const char* const MENU = "\n========== HORTIVANTE ==========\n"
                         "1. Listar plantas\n"
                         "2. Adicionar planta\n"
                         "3. Registrar rega\n"
                         "4. Verificar necessidades de rega\n"
                         "5. Listar tarefas pendentes\n"
                         "6. Criar tarefa\n"
                         "7. Concluir tarefa\n"
                         "8. Guardar e sair\n"
                         "================================\n"
                         "Opcao: ";

bool ha_ferramenta(const char* nome) {
    const char* const caminho = getenv("PATH");
    const std::string pastas = caminho != nullptr ? caminho : "";
    // With PATH "/bin:/usr/bin" (13 characters) the first round ends at the colon, 4, and tries
    // "/bin/nome"; the next starts at 5, finds no colon, ends at 13 and tries "/usr/bin/nome";
    // inicio becomes 14 and the loop stops.
    for (size_t inicio = 0; inicio <= pastas.size();) {
        const size_t fim = std::min(pastas.find(':', inicio), pastas.size());
        if (access((pastas.substr(inicio, fim - inicio) + "/" + nome).c_str(), X_OK) == 0) {
            return true;
        }
        inicio = fim + 1;
    }
    return false;
}

void limitar_ficheiros_a(rlim_t bytes, bool ignorar_sinal) {
    // An ignored signal stays ignored across exec, so the command inherits this choice just as it
    // inherits the limit.
    signal(SIGXFSZ, ignorar_sinal ? SIG_IGN : SIG_DFL);
    // Both the soft and the hard limit are lowered, which an unprivileged process cannot undo:
    // call this in the child, through preparar, not in the test process.
    const rlimit limite{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limite);
}

// Reads both pipes to their ends, so that neither fills up while the program writes the other.
void ler_ate_ao_fim(int saida, int erros, Execucao* execucao) {
    pollfd pedidos[] = {{saida, POLLIN, 0}, {erros, POLLIN, 0}};
    std::string* destinos[] = {&execucao->saida, &execucao->erros};
    int abertos = 2;
    while (abertos > 0) {
        // The wait has no timeout of its own; the alarm armed in iniciar_no_filho bounds how long
        // the command itself can run.
        if (poll(pedidos, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll");
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has its descriptor set to -1, which poll skips, so only the one still
            // open is served.
            if (pedidos[i].fd < 0 || pedidos[i].revents == 0) {
                continue;
            }
            char bloco[4096];
            // A hang-up without data also leads here: read then returns 0, and the pipe is closed
            // and counted off. A read error ends that pipe in the same way.
            const ssize_t lidos = read(pedidos[i].fd, bloco, sizeof bloco);
            if (lidos > 0) {
                destinos[i]->append(bloco, static_cast<size_t>(lidos));
            } else {
                close(pedidos[i].fd);
                pedidos[i].fd = -1;
                --abertos;
            }
        }
    }
}

void iniciar_no_filho(const std::string& pasta, const std::vector<std::string>& comando) {
    if (chdir(pasta.c_str()) != 0) {
        _exit(125);
    }
    // execvp wants pointers to modifiable characters and a null after the last, hence the copy and
    // the extra element: two words give three pointers, the third null.
    std::vector<std::string> palavras = comando;
    std::vector<char*> argumentos(palavras.size() + 1, nullptr);
    std::transform(palavras.begin(), palavras.end(), argumentos.begin(),
                   [](std::string& palavra) { return palavra.data(); });
    // A pending alarm survives exec. If SIGALRM then kills the command, its estado is 128 + 14 =
    // 142 on Linux.
    alarm(SEGUNDOS_MAXIMOS);
    execvp(argumentos[0], argumentos.data());
    // Reached only when execvp fails. _exit leaves out the exit handlers and stream flushes that
    // the child copied from the test process.
    _exit(NAO_INICIADO);
}

int estado_de_saida(int estado) {
    // A child that exits with 3 gives 3; one killed by SIGKILL, signal 9, gives 137.
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
}

Execucao executar_comando(const std::vector<std::string>& comando, const std::string& pasta,
                          const std::string& entrada, const std::function<void()>& preparar) {
    const std::string caminho_entrada = escrever_entrada(entrada);
    const int descritor_entrada = open(caminho_entrada.c_str(), O_RDONLY | O_CLOEXEC);
    // The open descriptor keeps the bytes readable after the name is gone. Removing before the
    // check below also cleans up when the open failed.
    remover_entrada(caminho_entrada);
    if (descritor_entrada < 0) {
        throw std::runtime_error("open " + caminho_entrada);
    }
    int saida[2];
    int erros[2];
    if (pipe(saida) != 0 || pipe(erros) != 0) {
        close(descritor_entrada);
        throw std::runtime_error("pipe");
    }
    // Output still buffered at the fork would exist in both processes, and a flush in the child
    // would write it a second time.
    fflush(nullptr);
    const pid_t filho = fork();
    if (filho < 0) {
        for (const int descritor : {descritor_entrada, saida[0], saida[1], erros[0], erros[1]}) {
            close(descritor);
        }
        throw std::runtime_error("fork");
    }
    if (filho == 0) {
        // The position in this array is the descriptor that each one becomes: 0 input, 1 output, 2
        // errors. The test process must have its own 0 to 2 open, so that the new descriptors lie
        // above them.
        const int descritores[] = {descritor_entrada, saida[1], erros[1]};
        for (int i = 0; i < 3; ++i) {
            if (dup2(descritores[i], i) < 0) {
                _exit(125);
            }
        }
        // The pipes were made without close-on-exec, so the command would otherwise keep these
        // extra ends. The input descriptor closes itself at exec, while its copy at 0 stays open.
        for (const int descritor : {saida[0], saida[1], erros[0], erros[1]}) {
            close(descritor);
        }
        // Runs with the standard streams already redirected but before the change to pasta, so
        // relative paths in preparar start from the test's working directory.
        if (preparar) {
            preparar();
        }
        iniciar_no_filho(pasta, comando);
    }
    close(descritor_entrada);
    // The parent must give up its write ends before reading: while it held them, the pipes would
    // never reach their end and poll would wait for ever.
    close(saida[1]);
    close(erros[1]);
    Execucao execucao{"", "", 0};
    // Reading comes before waitpid because a child blocked on a full pipe never exits.
    ler_ate_ao_fim(saida[0], erros[0], &execucao);
    int estado = 0;
    while (waitpid(filho, &estado, 0) < 0 && errno == EINTR) {
    }
    execucao.estado = estado_de_saida(estado);
    return execucao;
}

Execucao executar_programa(const std::string& pasta, const std::string& entrada,
                           const std::function<void()>& preparar,
                           const std::vector<std::string>& envoltorio) {
    std::vector<std::string> comando = envoltorio;
    comando.push_back(programa());
    return executar_comando(comando, pasta, entrada, preparar);
}

std::map<std::string, std::string> conteudo_da_pasta(const std::string& pasta) {
    namespace fs = std::filesystem;
    // Keyed by relative path and therefore sorted, so two snapshots compare equal whatever order
    // the file system lists entries in.
    std::map<std::string, std::string> conteudo;
    std::error_code erro;
    // With error codes throughout: a link that loops is an entry to show, not a failure.
    for (fs::recursive_directory_iterator i(pasta, erro), fim; !erro && i != fim;
         i.increment(erro)) {
        const fs::path& caminho = i->path();
        // Works on the text of the paths alone, so a link is not resolved: "data/sub/x.csv" seen
        // from "data" gives "sub/x.csv".
        const std::string nome = caminho.lexically_relative(pasta).generic_string();
        // The entry's own status, not its target's, so a link to a folder is recorded as a link.
        const fs::file_status estado = i->symlink_status(erro);
        if (fs::is_symlink(estado)) {
            conteudo[nome] = "<ligação> " + fs::read_symlink(caminho, erro).string();
        } else if (fs::is_directory(estado)) {
            conteudo[nome] = "<pasta>";
        } else if (fs::is_regular_file(estado)) {
            conteudo[nome] = ler_ficheiro(caminho.string());
        } else {
            conteudo[nome] = "<especial>";
        }
    }
    return conteudo;
}

void usar_entrada(const std::string& bytes) {
    const std::string caminho = escrever_entrada(bytes);
    // The outcome is kept rather than thrown at once, so that the temporary folder is removed in
    // either case.
    const bool aberta = freopen(caminho.c_str(), "r", stdin) != nullptr;
    remover_entrada(caminho);
    if (!aberta) {
        throw std::runtime_error("freopen stdin");
    }
}

std::string resto_da_entrada() {
    std::string resto;
    // c stays an int so that a byte 0xFF is not mistaken for EOF.
    for (int c = getchar(); c != EOF; c = getchar()) {
        resto.push_back(static_cast<char>(c));
    }
    return resto;
}

Capturada capturar(const std::function<int()>& accao) {
    // Text buffered before the capture must reach the real output now, or it would land in the
    // captured file.
    fflush(stdout);
    FILE* destino = tmpfile();
    const int original = dup(STDOUT_FILENO);
    if (destino == nullptr || original < 0 || dup2(fileno(destino), STDOUT_FILENO) < 0) {
        throw std::runtime_error("capture stdout");
    }
    // The action runs here, while descriptor 1 points at the temporary file; saida is filled in
    // only after stdout is back.
    Capturada capturada{"", accao()};
    // Must come before the descriptor is restored, or the last buffered text would go to the real
    // output and be missing from the result.
    fflush(stdout);
    dup2(original, STDOUT_FILENO);
    close(original);
    // The duplicated descriptor shares its file position with destino, which therefore stands
    // after the written text.
    rewind(destino);
    for (int c = getc(destino); c != EOF; c = getc(destino)) {
        capturada.saida.push_back(static_cast<char>(c));
    }
    fclose(destino);
    return capturada;
}

std::string capturar_saida(const std::function<void()>& accao) {
    return capturar([&] {
               accao();
               return 0;
           })
        .saida;
}

Capturada sucesso(const std::string& saida) {
    return Capturada{saida, 1};
}

Capturada recusa(const std::string& saida) {
    return Capturada{saida, 0};
}

void PrintTo(const Capturada& capturada, std::ostream* destino) {
    *destino << "result " << capturada.resultado << ", output "
             << testing::PrintToString(capturada.saida);
}

std::string exemplo(const std::string& ficheiro, const std::string& conjunto) {
    const std::string caminho = std::string(HORTIVANTE_EXEMPLOS) + "/" + conjunto + "/" + ficheiro;
    // ler_ficheiro gives an empty string for a missing file, which would pass for empty data; the
    // check turns a wrong name into an error.
    if (!existe(caminho)) {
        throw std::runtime_error("no example file " + caminho);
    }
    return ler_ficheiro(caminho);
}

void escrever_exemplo(const std::string& pasta, const std::string& conjunto) {
    for (const char* ficheiro : NOMES_DADOS) {
        escrever_ficheiro(pasta + "/" + ficheiro, exemplo(ficheiro, conjunto));
    }
}

std::string ler_ficheiro(const std::string& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    std::ostringstream bytes;
    bytes << entrada.rdbuf();
    return bytes.str();
}

bool existe(const std::string& caminho) {
    // Looks at the name itself, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(caminho));
}

void escrever_ficheiro(const std::string& caminho, const std::string& bytes) {
    std::ofstream saida(caminho, std::ios::binary | std::ios::trunc);
    saida << bytes;
    if (!saida) {
        throw std::runtime_error("write " + caminho);
    }
}

void acrescentar(const char* caminho, const std::string& bytes) {
    // Without O_CREAT a missing file fails the test instead of being created.
    const int descritor = open(caminho, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descritor < 0) {
        ADD_FAILURE() << "cannot open " << caminho;
        return;
    }
    // One write call, so the bytes are added in a single step; a short count fails the test too.
    EXPECT_EQ(write(descritor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(descritor);
}

void substituir_como_editor(const char* caminho, const std::string& bytes) {
    const std::string novo = std::string(caminho) + ".editor";
    escrever_ficheiro(novo, bytes);
    // The new file lies in the same folder, so the rename replaces the name in one step. A
    // descriptor already open on the old file still sees the old bytes.
    std::filesystem::rename(novo, caminho);
}

void ligar_plantas_a_reais() {
    std::filesystem::create_directory("data/reais");
    std::filesystem::rename(FICHEIRO_PLANTAS, "data/reais/plantas.csv");
    // The target is relative to the link's own folder, data/, not to the working directory. The
    // rename has to come first, as the link needs the name free.
    std::filesystem::create_symlink("reais/plantas.csv", FICHEIRO_PLANTAS);
}

bool termina_com(const std::string& texto, const std::string& fim) {
    // The length test guards the subtraction, which is unsigned and would wrap for a shorter
    // texto. An empty fim matches any text.
    return texto.size() >= fim.size() &&
           texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

std::vector<std::string> como_outro_utilizador() {
    return {"setpriv", "--reuid=" + std::to_string(OUTRO_UTILIZADOR),
            "--regid=" + std::to_string(OUTRO_GRUPO), "--clear-groups"};
}

void dar_ao_outro_utilizador(const std::string& pasta) {
    // The iterator below yields only what lies beneath pasta, so the folder itself is handed over
    // here.
    EXPECT_EQ(lchown(pasta.c_str(), OUTRO_UTILIZADOR, OUTRO_GRUPO), 0) << pasta;
    std::error_code erro;
    for (std::filesystem::recursive_directory_iterator i(pasta, erro), fim; !erro && i != fim;
         i.increment(erro)) {
        EXPECT_EQ(lchown(i->path().c_str(), OUTRO_UTILIZADOR, OUTRO_GRUPO), 0) << i->path();
    }
    // An error ends the walk early; without this check a tree handed over in part would pass.
    EXPECT_FALSE(erro) << pasta << ": " << erro.message();
}

bool ha_acl() {
    return ha_ferramenta("setfacl") && ha_ferramenta("getfacl");
}

std::string ler_acl(const std::string& caminho) {
    return executar_comando({"getfacl", "--omit-header", "--numeric", "--absolute-names", caminho})
        .saida;
}

bool dar_acl(const std::string& caminho, const std::string& regras, bool por_omissao) {
    std::vector<std::string> comando = {"setfacl"};
    if (por_omissao) {
        comando.emplace_back("-d");
    }
    // With por_omissao the words become setfacl -d -m regras caminho; -m changes the entries named
    // and keeps the others.
    comando.insert(comando.end(), {"-m", regras, caminho});
    return executar_comando(comando).estado == 0;
}

void ocupar_nome(const std::string& pasta, const std::string& ocupado) {
    // A bare name has no marker, so find_first_of gives npos and substr keeps it whole. ocupado
    // must not be empty, since back() is read next.
    const std::string caminho = pasta + "/" + ocupado.substr(0, ocupado.find_first_of("/@"));
    if (ocupado.back() == '/') {
        std::filesystem::create_directory(caminho);
    } else if (ocupado.back() == '@') {
        std::filesystem::create_symlink("nada", caminho);
    } else {
        escrever_ficheiro(caminho, "copia antiga " + ocupado + "\n");
    }
}

PastaTemporaria::PastaTemporaria()
    : caminho_(criar_pasta("hortivante-teste-XXXXXX")),
      anterior_(std::filesystem::current_path().string()) {
    std::error_code erro;
    std::filesystem::current_path(caminho_, erro);
    if (erro) {
        // A constructor that throws gets no destructor call, so the folder is removed here.
        remover_pasta(caminho_);
        throw std::runtime_error("chdir " + caminho_);
    }
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code ignorado;
    // Leaves the folder before it is deleted, so the process is not left in a directory that no
    // longer exists.
    std::filesystem::current_path(anterior_, ignorado);
    remover_pasta(caminho_);
}

void ProgramaNoExemplo::SetUp() {
    // An existing data/ is no error, so a second call overwrites the example's files and leaves
    // any others in place; recomecar clears those as well.
    std::filesystem::create_directory("data");
    escrever_exemplo("data");
}

void ProgramaNoExemplo::recomecar() {
    std::filesystem::remove_all("data");
    // The qualified name bypasses virtual dispatch, so a derived fixture's own SetUp is not run
    // again.
    ProgramaNoExemplo::SetUp();
}

Execucao ProgramaNoExemplo::executar(const std::string& entrada,
                                     const std::function<void()>& preparar,
                                     const std::vector<std::string>& envoltorio) const {
    return executar_programa(pasta_.caminho(), entrada, preparar, envoltorio);
}

} // namespace apoio
