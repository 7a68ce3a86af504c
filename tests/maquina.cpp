// Test support: what this machine lets a test do, each thing probed once by trying it.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "maquina.hpp"

#include "apoio.hpp"
#include "rastro_strace.hpp"
#include "sessao.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace apoio {

namespace {

// What a probe found: empty when the machine has the thing, else why not.
using Razao = std::string;

// A scratch folder in TMPDIR for one probe, removed with everything in it.
class PastaDaSonda {
  public:
    PastaDaSonda()
        : caminho_((std::filesystem::temp_directory_path() / "hortivante-sonda-XXXXXX").string()) {
        if (mkdtemp(caminho_.data()) == nullptr) {
            throw std::runtime_error("mkdtemp " + caminho_);
        }
    }
    ~PastaDaSonda() {
        std::error_code ignorado;
        std::filesystem::remove_all(caminho_, ignorado);
    }
    PastaDaSonda(const PastaDaSonda&) = delete;
    PastaDaSonda& operator=(const PastaDaSonda&) = delete;

    // A new empty file of this name in the folder, with these bits.
    std::string ficheiro(const char* nome, mode_t modo) const {
        std::string novo = caminho_ + "/" + nome;
        escrever_ficheiro(novo, "");
        if (chmod(novo.c_str(), modo) != 0) {
            throw std::runtime_error("chmod " + novo);
        }
        return novo;
    }

    const std::string& caminho() const {
        return caminho_;
    }

  private:
    std::string caminho_;
};

std::string erro_do_sistema(const char* chamada) {
    return std::string(chamada) + ": " + strerror(errno);
}

// The first line a command wrote on its standard error, or how it ended.
std::string primeira_linha(const Execucao& execucao) {
    const std::string linha = execucao.erros.substr(0, execucao.erros.find('\n'));
    return linha.empty() ? "exit status " + std::to_string(execucao.estado) : linha;
}

// The users and groups that the tests give files to must be no one's on this machine.
Razao ids_livres() {
    // Room for an account's names; a lookup that does not fit is no proof of a free id.
    static char livro[16384];
    for (const uid_t utilizador : {OUTRO_UTILIZADOR, TERCEIRO_UTILIZADOR, UTILIZADOR_DAS_ACL}) {
        passwd conta{};
        passwd* achada = nullptr;
        if (getpwuid_r(utilizador, &conta, livro, sizeof livro, &achada) != 0 ||
            achada != nullptr || utilizador == geteuid()) {
            return "uid " + std::to_string(utilizador) + ", which the tests take for no one's, " +
                   "is a user of this machine";
        }
    }
    for (const gid_t grupo : {OUTRO_GRUPO, TERCEIRO_GRUPO}) {
        group conta{};
        group* achado = nullptr;
        if (getgrgid_r(grupo, &conta, livro, sizeof livro, &achado) != 0 || achado != nullptr ||
            grupo == getegid()) {
            return "gid " + std::to_string(grupo) + ", which the tests take for no one's, " +
                   "is a group of this machine";
        }
    }
    return "";
}

Razao sondar_rastreio() {
    if (!ha_ferramenta("strace")) {
        return "needs strace, which is not on the PATH";
    }
    // strace as the tests run it, around a command that does nothing.
    std::vector<std::string> comando = sob_strace({}, "/dev/null");
    comando.emplace_back("true");
    const Execucao execucao = executar_comando(comando);
    return execucao.estado == 0 ? "" : "strace cannot trace here: " + primeira_linha(execucao);
}

Razao sondar_dar_a_outro() {
    if (Razao ocupados = ids_livres(); !ocupados.empty()) {
        return ocupados;
    }
    const PastaDaSonda pasta;
    const std::string ficheiro = pasta.ficheiro("dado", 0644);
    if (chown(ficheiro.c_str(), OUTRO_UTILIZADOR, OUTRO_GRUPO) != 0) {
        return "cannot give a file to another user here (root can): " + erro_do_sistema("chown");
    }
    return "";
}

// The exit status of a child of com_direitos_que_valem that could not become the other user.
constexpr int NAO_TORNADO = 125;

// Makes the calling process the other user, with no supplementary group.
bool tornar_em_outro() {
    return setgroups(0, nullptr) == 0 && setresgid(OUTRO_GRUPO, OUTRO_GRUPO, OUTRO_GRUPO) == 0 &&
           setresuid(OUTRO_UTILIZADOR, OUTRO_UTILIZADOR, OUTRO_UTILIZADOR) == 0;
}

// Runs accao in a child; its exit status, -1 when there is no child, 128 + a killing signal.
int num_filho(const std::function<int()>& accao) {
    fflush(nullptr);
    const pid_t filho = fork();
    if (filho < 0) {
        return -1;
    }
    if (filho == 0) {
        _exit(accao());
    }
    int estado = 0;
    while (waitpid(filho, &estado, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return estado_de_saida(estado);
}

Razao sondar_ser_outro() {
    if (Razao ocupados = ids_livres(); !ocupados.empty()) {
        return ocupados;
    }
    const int erro = num_filho([] { return tornar_em_outro() ? 0 : errno; });
    return erro == 0 ? ""
                     : "a process cannot become another user here (root can): setresuid: " +
                           std::string(strerror(erro));
}

Razao sondar_setpriv() {
    if (!ha_ferramenta("setpriv")) {
        return "needs setpriv (util-linux), which is not on the PATH";
    }
    if (Razao ocupados = ids_livres(); !ocupados.empty()) {
        return ocupados;
    }
    std::vector<std::string> comando = como_outro_utilizador();
    comando.emplace_back("true");
    const Execucao execucao = executar_comando(comando);
    return execucao.estado == 0 ? ""
                                : "setpriv cannot run a command as another user here (root can): " +
                                      primeira_linha(execucao);
}

// Whether a file of mode 0444 opens for writing: only for a process that the bits do not bind.
bool bits_passados() {
    const PastaDaSonda pasta;
    const std::string ficheiro = pasta.ficheiro("so_leitura", 0444);
    const int aberto = open(ficheiro.c_str(), O_WRONLY | O_CLOEXEC);
    if (aberto < 0) {
        return false;
    }
    close(aberto);
    return true;
}

Razao sondar_direitos_valem() {
    if (!bits_passados()) {
        return "";
    }
    const Razao sem_outro = sondar_ser_outro();
    return sem_outro.empty() ? ""
                             : "the bits of a file bind no process here: this one passes them, "
                               "and " +
                                   sem_outro;
}

Razao sondar_atributos() {
    const PastaDaSonda pasta;
    const std::string ficheiro = pasta.ficheiro("atributo", 0644);
    if (setxattr(ficheiro.c_str(), "user.hortivante.sonda", "x", 1, 0) != 0) {
        return "TMPDIR's file system takes no user.* extended attribute: " +
               erro_do_sistema("setxattr");
    }
    return "";
}

Razao sondar_atributos_grandes() {
    char modelo[] = "/dev/shm/hortivante-sonda-XXXXXX";
    if (mkdtemp(modelo) == nullptr) {
        return "needs a tmpfs at /dev/shm: " + erro_do_sistema("mkdtemp");
    }
    const std::string ficheiro = std::string(modelo) + "/grande";
    const std::string grande(65536, 'v');
    int resultado = -1;
    int erro = 0;
    try {
        escrever_ficheiro(ficheiro, "");
        resultado = setxattr(ficheiro.c_str(), "user.grande", grande.data(), grande.size(), 0);
        erro = errno;
    } catch (const std::runtime_error&) {
        erro = errno;
    }
    std::error_code ignorado;
    std::filesystem::remove_all(modelo, ignorado);
    return resultado == 0 ? ""
                          : "/dev/shm takes no user.* attribute of 64 KiB: setxattr: " +
                                std::string(strerror(erro));
}

Razao sondar_acl() {
    // The ACL u::rw-, u:4323:r--, g::r--, m::r--, o::r-- as the kernel keeps it: a version (2),
    // then each entry's tag, permissions and id, little-endian.
    static constexpr char ACL[] = "\x02\x00\x00\x00"
                                  "\x01\x00\x06\x00\xff\xff\xff\xff"
                                  "\x02\x00\x04\x00\xe3\x10\x00\x00"
                                  "\x04\x00\x04\x00\xff\xff\xff\xff"
                                  "\x10\x00\x04\x00\xff\xff\xff\xff"
                                  "\x20\x00\x04\x00\xff\xff\xff\xff";
    static_assert(UTILIZADOR_DAS_ACL == 0x10e3, "the named entry's id");
    const PastaDaSonda pasta;
    const std::string ficheiro = pasta.ficheiro("acl", 0644);
    if (setxattr(ficheiro.c_str(), "system.posix_acl_access", ACL, sizeof ACL - 1, 0) != 0) {
        return "TMPDIR's file system takes no ACL: " + erro_do_sistema("setxattr");
    }
    return "";
}

Razao sondar_ferramentas_acl() {
    return ha_acl() ? "" : "needs setfacl and getfacl (acl), which are not on the PATH";
}

Razao sondar_aparelhos() {
    const PastaDaSonda pasta;
    const std::string no = pasta.caminho() + "/nulo";
    if (mknod(no.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        return "cannot make a device node in TMPDIR (needs CAP_MKNOD): " + erro_do_sistema("mknod");
    }
    const int aberto = open(no.c_str(), O_RDONLY | O_CLOEXEC);
    if (aberto < 0) {
        return "a device node made in TMPDIR does not open (nodev?): " + erro_do_sistema("open");
    }
    close(aberto);
    return "";
}

// A child blocked in a read of its standard input, a pipe, must show so: what the tests' waits
// for input look at, with the rights over a child's /proc/PID/syscall that ptrace's guard.
Razao sondar_chamada_visivel() {
    int tubo[2];
    if (pipe(tubo) != 0) {
        return erro_do_sistema("pipe");
    }
    fflush(nullptr);
    const pid_t filho = fork();
    if (filho == 0) {
        close(tubo[1]);
        char byte = 0;
        _exit(dup2(tubo[0], STDIN_FILENO) == STDIN_FILENO && read(STDIN_FILENO, &byte, 1) == 0 ? 0
                                                                                               : 1);
    }
    close(tubo[0]);
    const bool visto = filho > 0 && esperar_leitura_da_entrada(filho, 0, tubo[1]);
    close(tubo[1]);
    if (filho > 0) {
        waitpid(filho, nullptr, 0);
    }
    return visto ? "" : "needs /proc/PID/syscall of a child, to see the call a process waits in";
}

Razao sondar_atributos_cegos() {
    const PastaDaSonda pasta;
    const std::string ficheiro = pasta.ficheiro("cego", 0644);
    const int so_caminho = open(ficheiro.c_str(), O_PATH | O_CLOEXEC);
    char lista[64];
    const bool le = so_caminho >= 0 && flistxattr(so_caminho, lista, sizeof lista) >= 0;
    if (so_caminho >= 0) {
        close(so_caminho);
    }
    return le ? "this kernel reads extended attributes through a descriptor opened as a path "
                "alone, which then is no model whose attributes cannot be read"
              : "";
}

Razao sondar_sh() {
    return ha_ferramenta("sh") ? "" : "needs sh, which is not on the PATH";
}

Razao sondar_nativo() {
#ifdef HORTIVANTE_SOB_EMULADOR
    return "the program runs under a user-mode emulator, whose system calls and stack a test "
           "would see in place of the program's";
#else
    return "";
#endif
}

Razao sondar_leituras_visiveis() {
    return ler_ficheiro("/proc/self/io").find("rchar: ") == std::string::npos
               ? "needs /proc/PID/io, to see how much of its input a process has read"
               : "";
}

Razao sondar_ligacao_local() {
    const LigacaoLocal ligacao = ligar_localmente();
    if (ligacao.programa < 0) {
        return "no TCP connection can be made on the loopback here";
    }
    close(ligacao.programa);
    close(ligacao.teste);
    return "";
}

// Every probe, in the order of Requisito.
Razao (*const SONDAS[])() = {
    sondar_rastreio,
    sondar_dar_a_outro,
    sondar_ser_outro,
    sondar_setpriv,
    sondar_direitos_valem,
    sondar_atributos,
    sondar_atributos_grandes,
    sondar_acl,
    sondar_ferramentas_acl,
    sondar_aparelhos,
    sondar_chamada_visivel,
    sondar_atributos_cegos,
    sondar_sh,
    sondar_nativo,
    sondar_leituras_visiveis,
    sondar_ligacao_local,
};
constexpr size_t NUMERO_DE_SONDAS = sizeof SONDAS / sizeof SONDAS[0];
static_assert(NUMERO_DE_SONDAS == static_cast<size_t>(Requisito::ligacao_local) + 1,
              "one probe for each Requisito");

const Razao& sondado(Requisito requisito) {
    static bool feitas[NUMERO_DE_SONDAS] = {};
    static Razao razoes[NUMERO_DE_SONDAS];
    const auto indice = static_cast<size_t>(requisito);
    if (!feitas[indice]) {
        razoes[indice] = SONDAS[indice]();
        feitas[indice] = true;
    }
    return razoes[indice];
}

} // namespace

const char* falta(const std::vector<Requisito>& requisitos) {
    for (const Requisito requisito : requisitos) {
        if (const Razao& razao = sondado(requisito); !razao.empty()) {
            return razao.c_str();
        }
    }
    return nullptr;
}

bool saltos_proibidos() {
    const char* const valor = getenv("HORTIVANTE_SEM_SALTOS");
    return valor != nullptr && std::strcmp(valor, "1") == 0;
}

int com_direitos_que_valem(const std::function<int()>& accao) {
    const bool tornar = bits_passados();
    if (tornar) {
        dar_ao_outro_utilizador(".");
    }
    return num_filho([&] { return !tornar || tornar_em_outro() ? accao() : NAO_TORNADO; });
}

} // namespace apoio
