// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/atributos_ficheiros.hpp"

#include "apoio.hpp"
#include "maquina.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using apoio::OUTRO_GRUPO;
using apoio::OUTRO_UTILIZADOR;
using apoio::Requisito;

// A user that ACL entries name.
constexpr uint32_t OUTRO_ID = apoio::UTILIZADOR_DAS_ACL;
constexpr char ACL_DE_ACESSO[] = "system.posix_acl_access";
constexpr char ACL_POR_OMISSAO[] = "system.posix_acl_default";

// One entry of an ACL: its tag, its permissions (r 4, w 2, x 1) and, for named ones, the id.
struct EntradaAcl {
    uint16_t etiqueta;
    uint16_t permissoes;
    uint32_t id;
};

constexpr uint16_t DONO = 0x01;
constexpr uint16_t UTILIZADOR = 0x02;
constexpr uint16_t GRUPO_DONO = 0x04;
constexpr uint16_t MASCARA = 0x10;
constexpr uint16_t OUTROS = 0x20;
constexpr uint32_t SEM_ID = 0xffffffff;

void juntar_bytes(std::string* bytes, uint32_t valor, int largura) {
    for (int i = 0; i < largura; ++i) {
        bytes->push_back(static_cast<char>((valor >> (8 * i)) & 0xff));
    }
}

// An ACL in the form the kernel keeps it as an extended attribute.
std::string acl(const std::vector<EntradaAcl>& entradas) {
    std::string bytes;
    juntar_bytes(&bytes, 2, 4);
    for (const EntradaAcl& entrada : entradas) {
        juntar_bytes(&bytes, entrada.etiqueta, 2);
        juntar_bytes(&bytes, entrada.permissoes, 2);
        juntar_bytes(&bytes, entrada.id, 4);
    }
    return bytes;
}

// The value of an extended attribute; "<nenhum>" when the file has none by that name.
std::string atributo(const char* caminho, const char* nome) {
    char valor[4096];
    const ssize_t tamanho = getxattr(caminho, nome, valor, sizeof valor);
    return tamanho < 0 ? "<nenhum>" : std::string(valor, static_cast<size_t>(tamanho));
}

class AtributosFicheiros : public testing::Test {
  protected:
    // Creates caminho as a save creates its temporary file and gives it the attributes of
    // modelo (none: those of a plain create). The result of dar_atributos, as a number: 1 when
    // they were given, 0 when the bits could not be set, 2 when the model could not be read, and
    // -1 when the test could not set up the file.
    static int criar_como(const char* caminho, const char* modelo) {
        struct stat estado {};
        const int aberto = modelo != nullptr ? open(modelo, O_RDONLY | O_CLOEXEC) : -1;
        if (modelo != nullptr && (aberto < 0 || fstat(aberto, &estado) != 0)) {
            return -1;
        }
        const int descritor = open(caminho, O_WRONLY | O_CREAT | O_EXCL, MODO_CRIACAO);
        const std::string pasta = fs::path(caminho).parent_path().string();
        const int pasta_aberta =
            open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descritor < 0 || pasta_aberta < 0) {
            return -1;
        }
        const Modelo de_modelo{aberto, estado, false};
        bool sem_atributos = false;
        const Atribuicao resultado = dar_atributos(
            descritor, pasta_aberta, modelo != nullptr ? &de_modelo : nullptr, &sem_atributos);
        close(descritor);
        close(pasta_aberta);
        if (aberto >= 0) {
            close(aberto);
        }
        return numero(resultado);
    }

  public:
    static int numero(Atribuicao atribuicao) {
        switch (atribuicao) {
        case Atribuicao::feita:
            return 1;
        case Atribuicao::sem_bits:
            return 0;
        case Atribuicao::incompleta:
            return 2;
        }
        return -1;
    }

  protected:
    static struct stat estado_de(const char* caminho) {
        struct stat estado {};
        EXPECT_EQ(stat(caminho, &estado), 0) << caminho;
        return estado;
    }

    // Sets an extended attribute, which the test has found the file system takes; a refusal
    // fails the test.
    static void pedir_atributo(const char* caminho, const char* nome, const std::string& valor) {
        EXPECT_EQ(setxattr(caminho, nome, valor.data(), valor.size(), 0), 0)
            << nome << ": " << strerror(errno);
    }

    apoio::PastaTemporaria pasta_;
};

TEST_F(AtributosFicheiros, TheModelsPermissionBitsAreTaken) {
    for (const mode_t modo :
         {mode_t{0600}, mode_t{0640}, mode_t{0444}, mode_t{0664}, mode_t{0751}}) {
        // Made anew each round: the last round's 0444 model opens for writing to root alone.
        fs::remove_all("novo");
        fs::remove_all("modelo");
        apoio::escrever_ficheiro("modelo", "");
        ASSERT_EQ(chmod("modelo", modo), 0);
        EXPECT_EQ(criar_como("novo", "modelo"), 1);
        EXPECT_EQ(estado_de("novo").st_mode & 07777, modo) << modo;
    }
}

// A file left 0600 would lock its group out: bits that cannot be set fail the file, with a model
// or without one. A descriptor opened only as a path takes no bits.
TEST_F(AtributosFicheiros, BitsThatCannotBeSetFailTheFile) {
    apoio::escrever_ficheiro("modelo", "");
    ASSERT_EQ(chmod("modelo", 0640), 0);
    struct stat estado = estado_de("modelo");
    const int aberto = open("modelo", O_RDONLY | O_CLOEXEC);
    const int caminho = open("modelo", O_PATH | O_CLOEXEC);
    const int atual = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(caminho, 0);
    const Modelo modelo{aberto, estado, false};
    bool sem_atributos = false;
    EXPECT_EQ(numero(dar_atributos(caminho, atual, &modelo, &sem_atributos)), 0);
    EXPECT_EQ(numero(dar_atributos(caminho, atual, nullptr, &sem_atributos)), 0);
    close(caminho);
    close(aberto);
    close(atual);
}

// What cannot be read is not taken for nothing: a model whose attributes no call can read (its
// descriptor open as a path alone) has attributes no one can tell, and a copy without them would
// have lost its ACL in silence.
TEST_F(AtributosFicheiros, AModelWhoseAttributesCannotBeReadIsNeverTakenForOneWithout) {
    EXIGIR(apoio::Requisito::atributos_cegos);
    apoio::escrever_ficheiro("modelo", "");
    const struct stat estado = estado_de("modelo");
    const int so_caminho = open("modelo", O_PATH | O_CLOEXEC);
    const int descritor = open("novo", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, MODO_CRIACAO);
    const int atual = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(descritor, 0);
    const Modelo modelo{so_caminho, estado, false};
    bool sem_atributos = false;
    EXPECT_EQ(numero(dar_atributos(descritor, atual, &modelo, &sem_atributos)), 2);
    close(descritor);
    close(atual);
    close(so_caminho);
}

// A scratch folder on tmpfs, which holds values and lists of names as large as the kernel hands
// out (64 KiB each); removed with everything in it. Empty when there is none.
class PastaEmMemoria {
  public:
    PastaEmMemoria() {
        char modelo[] = "/dev/shm/hortivante-atributos-XXXXXX";
        if (mkdtemp(modelo) != nullptr) {
            caminho_ = modelo;
        }
    }
    ~PastaEmMemoria() {
        std::error_code ignorado;
        fs::remove_all(caminho_, ignorado);
    }
    PastaEmMemoria(const PastaEmMemoria&) = delete;
    PastaEmMemoria& operator=(const PastaEmMemoria&) = delete;
    const std::string& caminho() const {
        return caminho_;
    }

  private:
    std::string caminho_;
};

// Any set of attributes that the kernel hands out is copied whole: a value of 64 KiB, and names
// that fill all but a few bytes of the 64 KiB a list may take. A list longer than that cannot be
// read at all, and the model is then unreadable, never taken for one without attributes.
TEST_F(AtributosFicheiros, TheLargestAttributesTheKernelHandsOutAreCopiedWhole) {
    EXIGIR(Requisito::atributos_grandes);
    const PastaEmMemoria memoria;
    ASSERT_FALSE(memoria.caminho().empty());
    const std::string modelo = memoria.caminho() + "/modelo";
    const std::string grande(65536, 'v');
    apoio::escrever_ficheiro(modelo, "");
    ASSERT_EQ(setxattr(modelo.c_str(), "user.grande", grande.data(), grande.size(), 0), 0)
        << strerror(errno);
    // 255 names of 255 bytes with their terminators, and user.grande: 65,037 bytes of names.
    std::vector<std::string> nomes;
    for (int i = 0; i < 255; ++i) {
        std::string nome = "user." + std::to_string(1000 + i);
        nome.resize(254, 'n');
        nomes.push_back(nome);
        ASSERT_EQ(setxattr(modelo.c_str(), nome.c_str(), "x", 1, 0), 0) << strerror(errno);
    }
    const std::string novo = memoria.caminho() + "/novo";
    EXPECT_EQ(criar_como(novo.c_str(), modelo.c_str()), 1);
    static char valor[65536];
    EXPECT_EQ(getxattr(novo.c_str(), "user.grande", valor, sizeof valor), 65536);
    EXPECT_EQ(std::string(valor, sizeof valor), grande);
    for (const std::string& nome : nomes) {
        EXPECT_EQ(atributo(novo.c_str(), nome.c_str()), "x") << nome;
    }
    // Two more names take the list past what the kernel hands out.
    for (const char* nome : {"user.mais-um-nome-para-passar-o-limite-da-lista-de-nomes-1",
                             "user.mais-um-nome-para-passar-o-limite-da-lista-de-nomes-2"}) {
        std::string longo = nome;
        longo.resize(254, 'n');
        ASSERT_EQ(setxattr(modelo.c_str(), longo.c_str(), "x", 1, 0), 0) << strerror(errno);
    }
    const std::string outro = memoria.caminho() + "/outro";
    EXPECT_EQ(criar_como(outro.c_str(), modelo.c_str()), 2);
}

TEST_F(AtributosFicheiros, WithoutAModelTheBitsAreThoseOfAPlainCreate) {
    for (const mode_t mascara : {mode_t{022}, mode_t{0}, mode_t{077}, mode_t{027}}) {
        fs::remove_all("novo");
        const mode_t anterior = umask(mascara);
        const int resultado = criar_como("novo", nullptr);
        umask(anterior);
        EXPECT_EQ(resultado, 1);
        EXPECT_EQ(estado_de("novo").st_mode & 07777, 0666 & ~mascara) << mascara;
    }
}

TEST_F(AtributosFicheiros, TheModelsOwnerAndGroupAreKeptWhereTheProcessMaySetThem) {
    EXIGIR(Requisito::dar_a_outro);
    apoio::escrever_ficheiro("modelo", "");
    ASSERT_EQ(chown("modelo", OUTRO_UTILIZADOR, OUTRO_GRUPO), 0);
    // A change of owner clears the set-group bit, which must still be there after it.
    ASSERT_EQ(chmod("modelo", 02640), 0);
    EXPECT_EQ(criar_como("novo", "modelo"), 1);
    const struct stat novo = estado_de("novo");
    EXPECT_EQ(novo.st_uid, OUTRO_UTILIZADOR);
    EXPECT_EQ(novo.st_gid, OUTRO_GRUPO);
    EXPECT_EQ(novo.st_mode & 07777, 02640u);
}

TEST_F(AtributosFicheiros, ExtendedAttributesAreCopied) {
    EXIGIR(Requisito::atributos);
    apoio::escrever_ficheiro("modelo", "");
    pedir_atributo("modelo", "user.cor", "verde");
    pedir_atributo("modelo", "user.vazio", "");
    EXPECT_EQ(criar_como("novo", "modelo"), 1);
    EXPECT_EQ(atributo("novo", "user.cor"), "verde");
    EXPECT_EQ(atributo("novo", "user.vazio"), "");
}

// Whether the new file was given any attribute at all is told, so that it may later stand as a
// model known to hold none; a model known so is not listed, and gives none.
TEST_F(AtributosFicheiros, AModelKnownToHoldNoAttributeIsNotListed) {
    EXIGIR(Requisito::atributos);
    apoio::escrever_ficheiro("modelo", "");
    pedir_atributo("modelo", "user.cor", "verde");
    const int atual = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int aberto = open("modelo", O_RDONLY | O_CLOEXEC);
    const struct stat estado = estado_de("modelo");
    struct Caso {
        const char* novo;
        bool conhecido_sem_atributos;
        bool com_modelo;
        std::string cor;    // of the new file
        bool sem_atributos; // as told
    };
    for (const Caso& caso : {Caso{"listado", false, true, "verde", false},
                             Caso{"conhecido", true, true, "<nenhum>", true},
                             Caso{"sem_modelo", false, false, "<nenhum>", true}}) {
        const int descritor =
            open(caso.novo, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, MODO_CRIACAO);
        const Modelo modelo{aberto, estado, caso.conhecido_sem_atributos};
        bool sem_atributos = !caso.sem_atributos;
        EXPECT_EQ(numero(dar_atributos(descritor, atual, caso.com_modelo ? &modelo : nullptr,
                                       &sem_atributos)),
                  1)
            << caso.novo;
        EXPECT_EQ(sem_atributos, caso.sem_atributos) << caso.novo;
        EXPECT_EQ(atributo(caso.novo, "user.cor"), caso.cor) << caso.novo;
        close(descritor);
    }
    close(aberto);
    close(atual);
}

// A chmod after the ACL would rewrite its mask from the group bits: the ACL comes last, whole.
TEST_F(AtributosFicheiros, TheAclIsCopiedWithItsMask) {
    EXIGIR(Requisito::acl);
    apoio::escrever_ficheiro("modelo", "");
    const std::string lista = acl({{DONO, 6, SEM_ID},
                                   {UTILIZADOR, 6, OUTRO_ID},
                                   {GRUPO_DONO, 4, SEM_ID},
                                   {MASCARA, 4, SEM_ID},
                                   {OUTROS, 0, SEM_ID}});
    pedir_atributo("modelo", ACL_DE_ACESSO, lista);
    EXPECT_EQ(criar_como("novo", "modelo"), 1);
    EXPECT_EQ(atributo("novo", ACL_DE_ACESSO), lista);
    EXPECT_EQ(estado_de("novo").st_mode & 0777, 0640u);
}

// A folder's default ACL gives every file created in it an ACL; a file that replaces one without
// an ACL must not gain one.
TEST_F(AtributosFicheiros, AnAclInheritedFromTheFolderIsDroppedWhenTheModelHasNone) {
    EXIGIR(Requisito::acl);
    fs::create_directory("herda");
    pedir_atributo("herda", ACL_POR_OMISSAO,
                   acl({{DONO, 6, SEM_ID},
                        {UTILIZADOR, 4, OUTRO_ID},
                        {GRUPO_DONO, 4, SEM_ID},
                        {MASCARA, 4, SEM_ID},
                        {OUTROS, 0, SEM_ID}}));
    apoio::escrever_ficheiro("modelo", "");
    ASSERT_EQ(chmod("modelo", 0644), 0);
    EXPECT_EQ(criar_como("herda/novo", "modelo"), 1);
    EXPECT_EQ(atributo("herda/novo", ACL_DE_ACESSO), "<nenhum>");
    EXPECT_EQ(estado_de("herda/novo").st_mode & 0777, 0644u);
}

// In a folder with a default ACL a plain create takes its rights from that ACL, limited by the
// mode 0666, and not from the umask: a new file must not come out narrower for having been
// created 0600 first.
TEST_F(AtributosFicheiros, WithoutAModelAFoldersDefaultAclGivesWhatAPlainCreateWould) {
    EXIGIR(Requisito::acl);
    fs::create_directory("herda");
    pedir_atributo("herda", ACL_POR_OMISSAO,
                   acl({{DONO, 7, SEM_ID},
                        {UTILIZADOR, 6, OUTRO_ID},
                        {GRUPO_DONO, 5, SEM_ID},
                        {MASCARA, 7, SEM_ID},
                        {OUTROS, 5, SEM_ID}}));
    const int simples = open("herda/simples", O_WRONLY | O_CREAT | O_EXCL, 0666);
    const bool criado = simples >= 0 && close(simples) == 0;
    ASSERT_TRUE(criado);
    const mode_t anterior = umask(077);
    const int resultado = criar_como("herda/novo", nullptr);
    umask(anterior);
    EXPECT_EQ(resultado, 1);
    EXPECT_EQ(atributo("herda/novo", ACL_DE_ACESSO), atributo("herda/simples", ACL_DE_ACESSO));
    EXPECT_EQ(atributo("herda/novo", ACL_DE_ACESSO), acl({{DONO, 6, SEM_ID},
                                                          {UTILIZADOR, 6, OUTRO_ID},
                                                          {GRUPO_DONO, 5, SEM_ID},
                                                          {MASCARA, 6, SEM_ID},
                                                          {OUTROS, 4, SEM_ID}}));
    EXPECT_EQ(estado_de("herda/novo").st_mode & 07777, estado_de("herda/simples").st_mode & 07777);
}

// What a user who may not keep the model's group (root's) gives a new file, made by that user
// as the model's copy in a folder of its own: one model of each case, owned by the user and
// root's group, with its bits and, where given, its ACL.
class GrupoPerdido : public AtributosFicheiros {
  protected:
    struct Caso {
        const char* modelo;
        mode_t modo;
        std::string acl; // given to the model; empty: none
    };

    // Lays out the models in sua/, then makes each one's copy as OUTRO_UTILIZADOR; fails the test
    // when either cannot be done.
    static void copiar_como_outro(const std::vector<Caso>& casos) {
        fs::create_directory("sua");
        ASSERT_EQ(chown("sua", OUTRO_UTILIZADOR, OUTRO_GRUPO), 0);
        for (const Caso& caso : casos) {
            apoio::escrever_ficheiro(caso.modelo, "");
            ASSERT_EQ(chown(caso.modelo, OUTRO_UTILIZADOR, 0), 0);
            ASSERT_EQ(chmod(caso.modelo, caso.modo), 0);
            if (!caso.acl.empty()) {
                ASSERT_EQ(setxattr(caso.modelo, ACL_DE_ACESSO, caso.acl.data(), caso.acl.size(), 0),
                          0)
                    << strerror(errno);
            }
        }
        fflush(nullptr);
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            int falhas = 0;
            // The folders above are root's alone: the other user works from inside its own.
            if (chdir("sua") != 0 || setgroups(0, nullptr) != 0 ||
                setresgid(OUTRO_GRUPO, OUTRO_GRUPO, OUTRO_GRUPO) != 0 ||
                setresuid(OUTRO_UTILIZADOR, OUTRO_UTILIZADOR, OUTRO_UTILIZADOR) != 0) {
                _exit(100);
            }
            for (const Caso& caso : casos) {
                const std::string modelo = fs::path(caso.modelo).filename().string();
                const std::string novo = modelo + ".novo";
                falhas += criar_como(novo.c_str(), modelo.c_str()) == 1 ? 0 : 1;
            }
            _exit(falhas);
        }
        int estado = 0;
        ASSERT_EQ(waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFEXITED(estado));
        ASSERT_EQ(WEXITSTATUS(estado), 0);
    }

    // The owner and group of the copy of modelo, and its bits.
    static void verificar_copia(const char* modelo, mode_t modo) {
        const std::string novo = std::string(modelo) + ".novo";
        const struct stat depois = estado_de(novo.c_str());
        EXPECT_EQ(depois.st_uid, OUTRO_UTILIZADOR) << novo;
        EXPECT_EQ(depois.st_gid, OUTRO_GRUPO) << novo;
        EXPECT_EQ(depois.st_mode & 07777, modo) << novo;
    }
};

// The new group, whichever it is, gets no more than others have.
TEST_F(GrupoPerdido, WhenTheGroupCannotBeKeptItGetsTheBitsOfOthers) {
    EXIGIR(Requisito::dar_a_outro, Requisito::ser_outro);
    struct Esperado {
        const char* modelo;
        mode_t modo;
        mode_t esperado;
    };
    const Esperado casos[] = {
        {"sua/m640", 0640, 0600}, {"sua/m664", 0664, 0644}, {"sua/m755", 0755, 0755}};
    std::vector<Caso> modelos(std::size(casos));
    std::transform(std::begin(casos), std::end(casos), modelos.begin(), [](const Esperado& caso) {
        return Caso{caso.modelo, caso.modo, ""};
    });
    copiar_como_outro(modelos);
    for (const Esperado& caso : casos) {
        verificar_copia(caso.modelo, caso.esperado);
    }
}

// The same in the ACL's owning-group entry; the group bits show the ACL's mask, which still
// bounds the named entries.
TEST_F(GrupoPerdido, WhenTheGroupCannotBeKeptTheAclsGroupEntryGetsTheRightsOfOthers) {
    EXIGIR(Requisito::dar_a_outro, Requisito::ser_outro, Requisito::acl);
    copiar_como_outro({{"sua/macl", 0660,
                        acl({{DONO, 6, SEM_ID},
                             {UTILIZADOR, 4, OUTRO_ID},
                             {GRUPO_DONO, 6, SEM_ID},
                             {MASCARA, 6, SEM_ID},
                             {OUTROS, 0, SEM_ID}})}});
    verificar_copia("sua/macl", 0660);
    EXPECT_EQ(atributo("sua/macl.novo", ACL_DE_ACESSO), acl({{DONO, 6, SEM_ID},
                                                             {UTILIZADOR, 4, OUTRO_ID},
                                                             {GRUPO_DONO, 0, SEM_ID},
                                                             {MASCARA, 6, SEM_ID},
                                                             {OUTROS, 0, SEM_ID}}));
}

} // namespace
