// caminhos: the questions asked of a path: where it leads, whose each step is, whether it still
// names the file last seen.
//
// A path is walked one name at a time through folders held open, each symbolic link looked at
// before it is followed. The walk hands over the folder at the end, held open, and the file's name
// in it. It needs only the retry room.
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <climits>
#include <sys/stat.h>

// The room for any path these functions work on, terminator included, and for one name of it.
constexpr int CAPACIDADE_CAMINHO = PATH_MAX;
constexpr int CAPACIDADE_NOME = NAME_MAX + 1;

// What tells, without reading it, that a path still names the same unchanged file.
struct Identidade {
    dev_t dispositivo;
    ino_t inode;
    off_t tamanho;
    timespec modificacao;
};

// The identity of the file that estado describes.
Identidade identidade_de(const struct stat& estado);

// Whether both identify the same file with the same size and modification time.
bool identidades_iguais(const Identidade& a, const Identidade& b);

// Whether both identify the same file, whatever its size and time: the same device and inode.
bool mesmo_ficheiro(const Identidade& a, const Identidade& b);

// Whether two times a file system gave are the same to the nanosecond.
bool mesmo_tempo(const timespec& a, const timespec& b);

// What a walk ends at: the file that the path's last name names in its folder, or a folder,
// opened itself.
enum class Alvo { ficheiro, pasta };

// Where a walk began: an open folder (AT_FDCWD for the working folder), never closed by the walk,
// what fstat found of it when the caller knows (else null), and the path it was reached by, as
// the messages name it ("" for the working folder).
struct Partida {
    int pasta;
    const struct stat* estado;
    const char* texto;
};

// Where a walk ended, links followed.
struct Caminhada {
    int pasta;         // the folder that holds nome (for Alvo::pasta, the folder itself), open for
                       // reading when it may be read; -1 when no folder lies there (a missing
                       // folder on the way, or a file in a folder's place)
    bool pasta_aberta; // opened by the walk, for largar_caminhada; else the Partida's folder
    struct stat estado_pasta;   // of pasta, when pasta >= 0
    char nome[CAPACIDADE_NOME]; // for Alvo::ficheiro, the last name; "." when the path ends at
                                // a folder, which then stands for the file
    bool existe;                // something lies at nome, never a link (each was followed)
    struct stat estado;         // of it, when existe
    bool por_ligacoes;          // a symbolic link was followed on the way
};

// Whether what estado describes belongs to a user other than the effective one and root: the
// program uses nothing of theirs.
bool de_outro_utilizador(const struct stat& estado);

// How a walk ended.
enum class FimCaminhada {
    chegou, // it reached its end, and nothing on the way belongs to another user
    alheio, // a step belongs to a user other than the effective one and root: nothing is held
    falhou, // the walk cannot be finished (errno says why): nothing is held
};

// Walks caminho from de one name at a time, as the kernel walks it. Each folder is opened relative
// to the one before. Each symbolic link, in a folder's place as well as at the end, is looked at
// before it is followed; a relative target starts from its link's folder.
//
// On the way it checks whose each step is: each link, then, for Alvo::ficheiro, the folder at the
// end and whatever lies at the end, or, for Alvo::pasta, the folder at the end. passo has room for
// CAPACIDADE_CAMINHO bytes.
//
// - FimCaminhada::chegou: *fim holds the end, and passo the path of the folder at the end as
//   reached ("data", "data/reais", "." for the working folder).
// - FimCaminhada::alheio: passo holds the step that belongs to another user, as reached ("data",
//   "data/plantas.csv", "data/reais").
// - FimCaminhada::falhou: the links loop, the path walked grows too long to be written down (the
//   kernel follows it still), or a step cannot be looked at for any reason but absence
//   (e_ausencia). passo holds de's path and caminho, or nothing when they do not fit. Such a path
//   cannot be checked, and must not be used.
FimCaminhada caminhar(const Partida& de, const char* caminho, Alvo alvo, Caminhada* fim,
                      char* passo);

// Closes the folder that a walk that ended opened; leaves the Partida's alone.
void largar_caminhada(Caminhada* caminhada);

// Whether both ends are one file, also one not created yet: the same name of the same folder
// (whatever lay there when each was walked), or the same file under two names.
bool mesmo_destino(const Caminhada& a, const Caminhada& b);

// What lies at a path now, against the file last seen there.
enum class Presenca {
    ausente,  // nothing (ENOENT, or a file in a folder's place)
    o_mesmo,  // the file of that identity, unchanged
    outro,    // another file, or that one changed
    ilegivel, // it cannot be looked at: whether a file lies there is unknown
};

// Looks at caminho, symbolic links followed, against visto (null: no file was seen there). Unless
// Presenca::ausente or Presenca::ilegivel, *estado describes what lies there.
Presenca olhar_caminho(const char* caminho, const Identidade* visto, struct stat* estado);
