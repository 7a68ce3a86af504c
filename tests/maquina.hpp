// Test support: what this machine lets a test do, each thing probed once, by trying it, and the
// one way a test that cannot make its check here says so: at its first line, skipped whole with
// a one-line reason, or failed where skips are forbidden (HORTIVANTE_SEM_SALTOS=1).
//
// SPDX-FileCopyrightText: 2026 The Hortivante developers
// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace apoio {

// What a test may need of the machine. Each is probed where the tests run: in TMPDIR, by this
// process, with the PATH it has.
enum class Requisito {
    rastrear,          // strace is on the PATH and may trace here (ptrace allowed)
    dar_a_outro,       // files can be given to the other user (chown: root)
    ser_outro,         // a child process can become the other user (setresuid: root)
    setpriv,           // setpriv is on the PATH and runs a command as the other user (root)
    direitos_valem,    // a process that the bits bind can be had: this one, or a child (ser_outro)
    atributos,         // TMPDIR's file system takes user.* extended attributes
    atributos_grandes, // /dev/shm is a tmpfs that takes a user.* attribute of 64 KiB
    acl,               // TMPDIR's file system takes POSIX ACLs
    ferramentas_acl,   // setfacl and getfacl are on the PATH
    aparelhos,         // a device node can be made in TMPDIR and opened (CAP_MKNOD, no nodev)
    chamada_visivel,   // /proc/PID/syscall shows the call a process waits in
    atributos_cegos,   // a descriptor opened as a path alone (O_PATH) reads no extended
                       // attribute: a model whose attributes cannot be read
    sh,                // sh is on the PATH, to run the commands a text gives
    nativo,            // the program runs natively, not under a user-mode emulator
    leituras_visiveis, // /proc/PID/io shows how many bytes a process has read
    ligacao_local,     // a TCP connection can be made on the loopback
};

// The reason, one line, why this machine lacks the first of requisitos that it lacks; nullptr
// when it has them all. Each probe runs once a process, on first asking.
const char* falta(const std::vector<Requisito>& requisitos);

// Whether a test that cannot run here fails instead of being skipped: HORTIVANTE_SEM_SALTOS is
// set to 1, as CI sets it where every test can run.
bool saltos_proibidos();

// Runs accao in a child process, in the working folder, as a process that the bits bind: this
// process's user where they bind it, else the other user, to whom the working folder and all in
// it are given first. The child's exit status is what accao returns; 125 when the child could
// not become that user; -1 when there is no child; 128 + the signal that killed it.
int com_direitos_que_valem(const std::function<int()>& accao);

} // namespace apoio

// At a test's first line: skips the test, or fails it where skips are forbidden, unless the
// machine has every Requisito named (apoio::Requisito::rastrear, ..., or a vector of them). Only
// a test body or a fixture's SetUp may use it: anywhere else the return would leave a helper,
// not the test.
#define EXIGIR(...)                                                                                \
    do {                                                                                           \
        if (const char* const razao_do_salto = ::apoio::falta({__VA_ARGS__})) {                    \
            if (::apoio::saltos_proibidos()) {                                                     \
                FAIL() << "cannot run here, and HORTIVANTE_SEM_SALTOS=1 forbids the skip: "        \
                       << razao_do_salto;                                                          \
            }                                                                                      \
            GTEST_SKIP() << razao_do_salto;                                                        \
        }                                                                                          \
    } while (false)
