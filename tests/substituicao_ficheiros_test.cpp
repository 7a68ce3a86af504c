// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT

#include "ficheiros/substituicao_ficheiros.hpp"

#include "apoio.hpp"
#include "maquina.hpp"
#include "rastro_strace.hpp"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder held open for the test, closed at its end.
class PastaAberta {
  public:
    explicit PastaAberta(const char* caminho)
        : descritor_(open(caminho, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~PastaAberta() {
        if (descritor_ >= 0) {
            close(descritor_);
        }
    }
    PastaAberta(const PastaAberta&) = delete;
    PastaAberta& operator=(const PastaAberta&) = delete;
    int operator*() const {
        return descritor_;
    }

  private:
    int descritor_;
};

class Substituicoes : public testing::Test {
  protected:
    // Replaces the file nome of the folder pasta with these bytes, as a save does, the file there
    // being its own model.
    static int substituir(int pasta, const char* nome, const std::string& bytes) {
        struct stat estado {};
        const int modelo_aberto = openat(pasta, nome, O_RDONLY | O_CLOEXEC);
        const bool existe = modelo_aberto >= 0 && fstat(modelo_aberto, &estado) == 0;
        Substituicao substituicao;
        const Modelo modelo{modelo_aberto, estado, false};
        const bool feito =
            iniciar_substituicao(&substituicao, pasta, nome, existe ? &modelo : nullptr) &&
            escrever_substituicao(&substituicao, bytes.data(), bytes.size()) &&
            sincronizar_substituicao(&substituicao) && concluir_substituicao(&substituicao);
        abandonar_substituicao(&substituicao);
        if (modelo_aberto >= 0) {
            close(modelo_aberto);
        }
        return feito ? 1 : 0;
    }

    static int substituir(const char* nome, const std::string& bytes) {
        const PastaAberta atual(".");
        return substituir(*atual, nome, bytes);
    }

    static mode_t modo_de(const char* caminho) {
        struct stat estado {};
        return stat(caminho, &estado) == 0 ? estado.st_mode & 07777 : 0;
    }

    apoio::PastaTemporaria pasta_;
};

TEST_F(Substituicoes, AFreeNameIsTheFirstOfTheSeriesWhereNothingLies) {
    struct Caso {
        const char* nome;
        std::vector<std::string> ocupados; // as apoio::ocupar_nome takes them
        const char* livre;
    };
    for (const Caso& caso : {
             Caso{"nothing there", {}, "f.bak"},
             Caso{"the first taken", {"f.bak"}, "f.bak.1"},
             Caso{"the first two taken", {"f.bak", "f.bak.1"}, "f.bak.2"},
             Caso{"a gap is filled", {"f.bak", "f.bak.2"}, "f.bak.1"},
             Caso{"a folder and a dangling link take their names",
                  {"f.bak/", "f.bak.1@"},
                  "f.bak.2"},
         }) {
        fs::remove_all("serie");
        fs::create_directory("serie");
        for (const std::string& ocupado : caso.ocupados) {
            apoio::ocupar_nome("serie", ocupado);
        }
        const PastaAberta serie("serie");
        char nome[CAPACIDADE_NOME];
        // A "no such file" left over from an earlier call must not pass for the answer.
        errno = ENOENT;
        EXPECT_TRUE(escolher_nome_livre(*serie, "f", ".bak", nome)) << caso.nome;
        EXPECT_STREQ(nome, caso.livre) << caso.nome;
    }
}

TEST_F(Substituicoes, WhenEveryNameOfTheSeriesIsTakenTheFirstIsNamed) {
    apoio::escrever_ficheiro("f.bak", "");
    for (int numero = 1; numero < TOTAL_NOMES_NUMERADOS; ++numero) {
        apoio::escrever_ficheiro("f.bak." + std::to_string(numero), "");
    }
    const PastaAberta atual(".");
    char nome[CAPACIDADE_NOME];
    EXPECT_FALSE(escolher_nome_livre(*atual, "f", ".bak", nome));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_STREQ(nome, "f.bak");
}

// Only "no such file", or a file in a folder's place, says that nothing lies at a name; a look
// that fails otherwise stops the search at that name, distinct from a series with no free name.
// The names are taken relative to the folder, so a name beneath a looping link cannot be looked
// at; one longer than a file system takes fits no name at all.
TEST_F(Substituicoes, ANameThatCannotBeLookedAtStopsTheSearch) {
    fs::create_symlink("laco", "laco");
    apoio::escrever_ficheiro("ficheiro", "");
    const std::string longo(300, 'x');
    const PastaAberta atual(".");
    struct Caso {
        const char* base;
        bool livre;
        int erro; // when none is
        const char* nome;
    };
    for (const Caso& caso :
         {Caso{"laco/f", false, ELOOP, "laco/f.bak"}, Caso{"ficheiro/f", true, 0, "ficheiro/f.bak"},
          Caso{"sem_pasta/f", true, 0, "sem_pasta/f.bak"},
          Caso{longo.c_str(), false, ENAMETOOLONG, nullptr}}) {
        char nome[CAPACIDADE_NOME] = "";
        errno = 0;
        EXPECT_EQ(escolher_nome_livre(*atual, caso.base, ".bak", nome), caso.livre) << caso.base;
        if (!caso.livre) {
            EXPECT_EQ(errno, caso.erro) << caso.base;
        }
        if (caso.nome != nullptr) {
            EXPECT_STREQ(nome, caso.nome);
        }
    }
}

// The file at the end of a link is replaced in its own folder: the link stays a link.
TEST_F(Substituicoes, AReplacementPutsTheNewBytesInPlaceInTheFolderHeld) {
    fs::create_directory("reais");
    apoio::escrever_ficheiro("reais/f", "antigo");
    fs::create_symlink("reais/f", "ligacao");
    const PastaAberta reais("reais");
    ASSERT_EQ(substituir(*reais, "f", "novo"), 1);
    EXPECT_EQ(apoio::ler_ficheiro("reais/f"), "novo");
    EXPECT_TRUE(fs::is_symlink("ligacao"));
    EXPECT_EQ(apoio::conteudo_da_pasta("."),
              (std::map<std::string, std::string>{
                  {"ligacao", "<ligação> reais/f"}, {"reais", "<pasta>"}, {"reais/f", "novo"}}));
}

// The identity and the time of change noted are those the file in place shows after its rename,
// and the descriptor handed over is that file's.
TEST_F(Substituicoes, TheIdentityNotedIsTheOneTheFinalFileShows) {
    apoio::escrever_ficheiro("f", "antigo");
    const PastaAberta atual(".");
    Substituicao substituicao;
    ASSERT_TRUE(iniciar_substituicao(&substituicao, *atual, "f", nullptr));
    ASSERT_TRUE(escrever_substituicao(&substituicao, "novo", 4));
    ASSERT_TRUE(sincronizar_substituicao(&substituicao));
    EXPECT_FALSE(substituicao.renomeada);
    EXPECT_EQ(tomar_descritor(&substituicao), -1) << "nothing in place yet";
    ASSERT_TRUE(concluir_substituicao(&substituicao));
    EXPECT_TRUE(substituicao.renomeada);
    EXPECT_FALSE(substituicao.duradoura);
    ASSERT_TRUE(substituicao.com_estado);
    struct stat estado {};
    ASSERT_EQ(stat("f", &estado), 0);
    EXPECT_TRUE(identidades_iguais(substituicao.identidade, identidade_de(estado)));
    EXPECT_EQ(substituicao.estado.st_ctim.tv_sec, estado.st_ctim.tv_sec);
    EXPECT_EQ(substituicao.estado.st_ctim.tv_nsec, estado.st_ctim.tv_nsec);
    const int descritor = tomar_descritor(&substituicao);
    struct stat tomado {};
    ASSERT_EQ(fstat(descritor, &tomado), 0);
    EXPECT_EQ(tomado.st_ino, estado.st_ino);
    close(descritor);
    abandonar_substituicao(&substituicao);
    EXPECT_EQ(apoio::ler_ficheiro("f"), "novo");
}

TEST_F(Substituicoes, AnAbandonedReplacementLeavesNothingBehind) {
    apoio::escrever_ficheiro("f", "antigo");
    const auto antes = apoio::conteudo_da_pasta(".");
    const PastaAberta atual(".");
    Substituicao substituicao;
    ASSERT_TRUE(iniciar_substituicao(&substituicao, *atual, "f", nullptr));
    ASSERT_TRUE(escrever_substituicao(&substituicao, "novo", 4));
    abandonar_substituicao(&substituicao);
    abandonar_substituicao(&substituicao);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), antes);

    Substituicao nunca_iniciada;
    preparar_substituicao(&nunca_iniciada);
    abandonar_substituicao(&nunca_iniciada);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), antes);
}

// A file at a temporary name can only be what a run cut short left there, since the folder is
// locked: it is removed and its name reused. What cannot be removed is passed over.
TEST_F(Substituicoes, ATemporaryNameIsFreedOrPassedOver) {
    apoio::escrever_ficheiro("f.tmp", "restos");
    ASSERT_EQ(substituir("f", "um"), 1);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), (std::map<std::string, std::string>{{"f", "um"}}));

    fs::create_directories("f.tmp/ocupada");
    apoio::escrever_ficheiro("f.tmp.1", "restos");
    ASSERT_EQ(substituir("f", "dois"), 1);
    EXPECT_EQ(apoio::ler_ficheiro("f"), "dois");
    EXPECT_FALSE(apoio::existe("f.tmp.1"));
    EXPECT_TRUE(fs::is_directory("f.tmp/ocupada"));
}

// No folder, nothing to write in; a folder removed while it is held takes no new file, and none
// goes anywhere else.
TEST_F(Substituicoes, NoTemporaryFileBesideAFolderThatIsMissing) {
    EXPECT_EQ(substituir(-1, "f", "bytes"), 0);
    fs::create_directory("removida");
    const PastaAberta removida("removida");
    fs::remove("removida");
    EXPECT_EQ(substituir(*removida, "f", "bytes"), 0);
    EXPECT_TRUE(apoio::conteudo_da_pasta(".").empty());
}

// Which bits a new file takes is the rule of atributos_ficheiros, tested there over its table of
// modes and umasks; here, that a replacement passes its model on. A read-only model shows that its
// bytes are still written once the bits are set.
TEST_F(Substituicoes, AReplacedFileKeepsItsModelsBitsAndANewOneHasThoseOfAPlainCreate) {
    apoio::escrever_ficheiro("f", "antigo");
    ASSERT_EQ(chmod("f", 0444), 0);
    ASSERT_EQ(substituir("f", "novo"), 1);
    EXPECT_EQ(modo_de("f"), 0444u);
    EXPECT_EQ(apoio::ler_ficheiro("f"), "novo");
    const mode_t anterior = umask(077);
    const int feito = substituir("novo", "bytes");
    umask(anterior);
    ASSERT_EQ(feito, 1);
    EXPECT_EQ(modo_de("novo"), 0600u);
}

// A rename that fails stops the group: a non-empty folder at b/z blocks the second.
TEST_F(Substituicoes, AGroupStopsAtTheRenameThatFailsAndSaysWhich) {
    fs::create_directories("a");
    fs::create_directories("b/z/ocupada");
    const PastaAberta a("a");
    const PastaAberta b("b");
    const int pastas[] = {*a, *b, *a};
    const char* const nomes[] = {"x", "z", "w"};
    Substituicao substituicoes[3];
    Substituicao* ordem[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(iniciar_substituicao(&substituicoes[i], pastas[i], nomes[i], nullptr));
        ASSERT_TRUE(escrever_substituicao(&substituicoes[i], "novo", 4));
        ASSERT_TRUE(sincronizar_substituicao(&substituicoes[i]));
        ordem[i] = &substituicoes[i];
    }
    FalhaGrupo falha{};
    EXPECT_FALSE(concluir_grupo(ordem, 3, &falha));
    EXPECT_EQ(falha.posicao, 1);
    EXPECT_FALSE(falha.pasta);
    // The folder of the first was synced before the rename into another folder was tried.
    EXPECT_TRUE(substituicoes[0].renomeada);
    EXPECT_TRUE(substituicoes[0].duradoura);
    EXPECT_FALSE(substituicoes[1].renomeada);
    EXPECT_FALSE(substituicoes[2].renomeada);
    for (Substituicao& substituicao : substituicoes) {
        abandonar_substituicao(&substituicao);
    }
    EXPECT_EQ(apoio::conteudo_da_pasta("."),
              (std::map<std::string, std::string>{{"a", "<pasta>"},
                                                  {"a/x", "novo"},
                                                  {"b", "<pasta>"},
                                                  {"b/z", "<pasta>"},
                                                  {"b/z/ocupada", "<pasta>"}}));
}

// A write may take only part of what it is given (a pipe with less room, a signal part-way): the
// rest is written from where it stopped. Here the temporary file's descriptor is made a pipe of
// one page whose writes never wait, which another thread drains: every write is cut to the room
// left, and each pause for room is waited out.
TEST_F(Substituicoes, AfterAShortWriteTheRestIsWrittenFromWhereItStopped) {
    std::string bytes;
    for (int i = 0; bytes.size() < 65536; ++i) {
        bytes += "linha " + std::to_string(i) + "\n";
    }
    const PastaAberta atual(".");
    Substituicao substituicao;
    ASSERT_TRUE(iniciar_substituicao(&substituicao, *atual, "f", nullptr));
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    ASSERT_GT(fcntl(tubo[1], F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(fcntl(tubo[1], F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(dup2(tubo[1], substituicao.descritor), substituicao.descritor);
    close(tubo[1]);
    std::string recebidos;
    std::thread leitor([&recebidos, leitura = tubo[0]] {
        char bloco[512];
        for (ssize_t lidos = 0; (lidos = read(leitura, bloco, sizeof bloco)) > 0;) {
            recebidos.append(bloco, static_cast<size_t>(lidos));
        }
    });
    // A loop that never moved on would never end: the alarm ends the test instead.
    alarm(30);
    EXPECT_TRUE(escrever_substituicao(&substituicao, bytes.data(), bytes.size()));
    alarm(0);
    // The pipe's last write end goes with the temporary file, and the reader meets its end.
    abandonar_substituicao(&substituicao);
    leitor.join();
    close(tubo[0]);
    EXPECT_EQ(recebidos.size(), bytes.size());
    EXPECT_TRUE(recebidos == bytes);
    EXPECT_TRUE(apoio::conteudo_da_pasta(".").empty());
}

TEST_F(Substituicoes, ACopyIsWholeAndTakesItsModelsBits) {
    std::string grande;
    for (int i = 0; grande.size() < 100000; ++i) {
        grande += "linha " + std::to_string(i) + "\n";
    }
    apoio::escrever_ficheiro("original", grande);
    ASSERT_EQ(chmod("original", 0640), 0);
    const int origem = open("original", O_RDONLY);
    struct stat estado {};
    ASSERT_EQ(fstat(origem, &estado), 0);
    const Modelo modelo{origem, estado, false};
    const PastaAberta atual(".");
    EXPECT_TRUE(copiar_ficheiro(origem, estado.st_size, &modelo, *atual, "copia"));
    EXPECT_EQ(apoio::ler_ficheiro("copia"), grande);
    EXPECT_EQ(modo_de("copia"), 0640u);
    EXPECT_FALSE(copiar_ficheiro(origem, estado.st_size, &modelo, -1, "copia"));
    close(origem);
    EXPECT_EQ(apoio::conteudo_da_pasta(".").size(), 2u);
}

// What another program appends after the file was opened is no part of its copy.
TEST_F(Substituicoes, ACopyTakesTheSizeTheFileHadWhenOpened) {
    const std::string antes = "1,1,100,5\n";
    apoio::escrever_ficheiro("original", antes);
    const int origem = open("original", O_RDONLY);
    struct stat estado {};
    EXPECT_EQ(fstat(origem, &estado), 0);
    apoio::acrescentar("original", std::string(100000, 'x'));
    const Modelo modelo{origem, estado, false};
    const PastaAberta atual(".");
    EXPECT_TRUE(copiar_ficheiro(origem, estado.st_size, &modelo, *atual, "copia"));
    close(origem);
    EXPECT_EQ(apoio::ler_ficheiro("copia"), antes);
}

// A look that took an occupied name for free must not cost the file there: a copy is put in
// place only where nothing lies.
TEST_F(Substituicoes, ACopyNeverReplacesAFileAtItsName) {
    apoio::escrever_ficheiro("original", "novo\n");
    apoio::escrever_ficheiro("copia", "copia antiga\n");
    const int origem = open("original", O_RDONLY | O_CLOEXEC);
    struct stat estado {};
    EXPECT_EQ(fstat(origem, &estado), 0);
    const Modelo modelo{origem, estado, false};
    const PastaAberta atual(".");
    EXPECT_FALSE(copiar_ficheiro(origem, estado.st_size, &modelo, *atual, "copia"));
    close(origem);
    EXPECT_EQ(
        apoio::conteudo_da_pasta("."),
        (std::map<std::string, std::string>{{"copia", "copia antiga\n"}, {"original", "novo\n"}}));
}

// A read that fails is no end of the file, and no interruption to try again: the copy fails at
// once and leaves nothing. A directory's descriptor fails every read.
TEST_F(Substituicoes, ACopyWhoseReadFailsStopsAndLeavesNothing) {
    apoio::escrever_ficheiro("original", "bytes\n");
    const int original = open("original", O_RDONLY | O_CLOEXEC);
    struct stat estado {};
    EXPECT_EQ(fstat(original, &estado), 0);
    const int origem = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(origem, 0);
    const Modelo modelo{original, estado, false};
    // A copy that tried again for ever would hang: the alarm ends the test instead.
    alarm(30);
    EXPECT_FALSE(copiar_ficheiro(origem, estado.st_size, &modelo, origem, "copia"));
    alarm(0);
    close(origem);
    close(original);
    EXPECT_EQ(apoio::conteudo_da_pasta("."),
              (std::map<std::string, std::string>{{"original", "bytes\n"}}));
}

// The model's attributes cannot be read (its descriptor, open as a path alone, reads none):
// neither a replacement nor a copy may go on as if it had none, and neither leaves anything
// behind.
TEST_F(Substituicoes, AModelWhoseAttributesCannotBeReadFailsTheReplacementAndTheCopy) {
    EXIGIR(apoio::Requisito::atributos_cegos);
    apoio::escrever_ficheiro("f", "antigo");
    apoio::escrever_ficheiro("modelo", "");
    const int so_caminho = open("modelo", O_PATH | O_CLOEXEC);
    struct stat estado {};
    EXPECT_EQ(fstat(so_caminho, &estado), 0);
    EXPECT_EQ(unlink("modelo"), 0);
    const Modelo modelo{so_caminho, estado, false};
    const PastaAberta atual(".");
    Substituicao substituicao;
    EXPECT_TRUE(iniciar_substituicao(&substituicao, *atual, "f", &modelo));
    EXPECT_FALSE(escrever_substituicao(&substituicao, "", 0));
    EXPECT_FALSE(escrever_substituicao(&substituicao, "novo", 4));
    EXPECT_FALSE(sincronizar_substituicao(&substituicao));
    EXPECT_FALSE(concluir_substituicao(&substituicao));
    abandonar_substituicao(&substituicao);
    const int origem = open("f", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(copiar_ficheiro(origem, estado.st_size, &modelo, *atual, "copia"));
    close(origem);
    close(so_caminho);
    EXPECT_EQ(apoio::conteudo_da_pasta("."), (std::map<std::string, std::string>{{"f", "antigo"}}));
}

// What cannot be synced is named by its place among what was given: a descriptor open as a path
// alone takes no sync, as a file or as a folder.
TEST_F(Substituicoes, SyncingWhatExistsNamesWhatCouldNotBeSynced) {
    fs::create_directory("a");
    apoio::escrever_ficheiro("a/x", "");
    const int x = open("a/x", O_RDONLY | O_CLOEXEC);
    const int so_caminho = open("a/x", O_PATH | O_CLOEXEC);
    const PastaAberta a("a");
    const int ficheiros[] = {x, so_caminho};
    const int pastas[] = {*a, so_caminho};
    int falha = -1;
    EXPECT_TRUE(sincronizar_existentes(ficheiros, 1, pastas, 1, true, &falha));
    EXPECT_FALSE(sincronizar_existentes(ficheiros, 2, pastas, 1, true, &falha));
    EXPECT_EQ(falha, 1);
    EXPECT_FALSE(sincronizar_existentes(ficheiros, 1, pastas, 2, false, &falha));
    EXPECT_EQ(falha, 2);
    close(x);
    close(so_caminho);
}

// The renames and the syncs of folders and files, in the order strace saw them, each as "rename
// PATH" or "sync PATH", PATH taken from the working folder (".": the folder itself). The syncs of
// temporary files, which come before any rename, are left out.
std::vector<std::string> passos_do_rastro(const std::string& rastro, const std::string& pasta) {
    std::vector<std::string> passos;
    for (const apoio::Chamada& chamada : apoio::ler_rastro(rastro)) {
        if (chamada.retorno != "0") {
            continue;
        }
        if (chamada.nome == "rename") {
            passos.push_back("rename " + apoio::cadeia(chamada.argumentos.at(1)));
        } else if (chamada.nome.rfind("renameat", 0) == 0) {
            // renameat(dir, old, dir, new) and renameat2(..., new, flags): new in its folder.
            const std::string folder =
                apoio::relativo_a(apoio::descritor(chamada.argumentos.at(2)).caminho, pasta);
            passos.push_back("rename " + folder + "/" + apoio::cadeia(chamada.argumentos.at(3)));
        } else if (chamada.nome == "fsync") {
            const std::string caminho =
                apoio::relativo_a(apoio::descritor(chamada.argumentos[0]).caminho, pasta);
            if (!apoio::termina_com(caminho, ".tmp")) {
                passos.push_back("sync " + caminho);
            }
        }
    }
    return passos;
}

// A folder's sync comes before a rename into another folder and after the last rename, so that
// no rename becomes durable before an earlier one; what exists is synced file by file, then each
// folder once.
TEST_F(Substituicoes, AGroupRenamesInOrderAndSyncsEachFolderBeforeTheNextOne) {
    EXIGIR(apoio::Requisito::rastrear);
    std::vector<std::string> comando =
        apoio::sob_strace({"-e", "trace=rename,renameat,renameat2,fsync"});
    comando.emplace_back(HORTIVANTE_SUBSTITUICOES_RASTREADAS);
    const apoio::Execucao execucao = apoio::executar_comando(comando);
    EXPECT_EQ(execucao.estado, 0) << execucao.erros;
    ASSERT_TRUE(apoio::existe("rastro")) << execucao.erros;
    const std::vector<std::string> esperados = {"rename a/x", "rename a/y", "sync a", "rename b/z",
                                                "sync b",     "rename a/w", "sync a", "sync a/x",
                                                "sync b/z",   "sync a",     "sync b", "sync ."};
    EXPECT_EQ(passos_do_rastro("rastro", fs::canonical(".").string()), esperados);
}

// A folder moved aside while replacements run, and a link to another folder put in its place,
// never redirects a call: the temporary files, their bytes, the renames and the removal of one
// given up all land in the folder held, and nothing reaches the other. The way changes between
// every two steps, moved aside and put back in turn.
TEST_F(Substituicoes, EveryCallLandsInTheFolderHeldThoughItIsMovedAndReplacedByALink) {
    fs::create_directory("data");
    fs::create_directory("outra");
    apoio::escrever_ficheiro("data/f", "antigo");
    apoio::escrever_ficheiro("data/g", "antigo");
    const PastaAberta data("data");
    bool de_lado = false;
    const auto mudar_caminho = [&de_lado] {
        if (de_lado) {
            fs::remove("data");
            fs::rename("de_lado", "data");
        } else {
            fs::rename("data", "de_lado");
            fs::create_symlink("outra", "data");
        }
        de_lado = !de_lado;
    };
    Substituicao f;
    Substituicao g;
    Substituicao largada;
    ASSERT_TRUE(iniciar_substituicao(&f, *data, "f", nullptr));
    mudar_caminho();
    ASSERT_TRUE(iniciar_substituicao(&g, *data, "g", nullptr));
    mudar_caminho();
    ASSERT_TRUE(iniciar_substituicao(&largada, *data, "h", nullptr));
    mudar_caminho();
    ASSERT_TRUE(escrever_substituicao(&f, "novo f", 6));
    mudar_caminho();
    ASSERT_TRUE(escrever_substituicao(&g, "novo g", 6));
    mudar_caminho();
    abandonar_substituicao(&largada);
    mudar_caminho();
    ASSERT_TRUE(sincronizar_substituicao(&f));
    ASSERT_TRUE(sincronizar_substituicao(&g));
    mudar_caminho();
    ASSERT_TRUE(concluir_substituicao(&g));
    mudar_caminho();
    Substituicao* const ordem[] = {&f};
    FalhaGrupo falha{};
    ASSERT_TRUE(concluir_grupo(ordem, 1, &falha));
    EXPECT_TRUE(f.duradoura);
    mudar_caminho();
    abandonar_substituicao(&f);
    abandonar_substituicao(&g);
    ASSERT_TRUE(de_lado);
    EXPECT_EQ(apoio::conteudo_da_pasta("de_lado"),
              (std::map<std::string, std::string>{{"f", "novo f"}, {"g", "novo g"}}));
    EXPECT_TRUE(apoio::conteudo_da_pasta("outra").empty());
}

} // namespace
