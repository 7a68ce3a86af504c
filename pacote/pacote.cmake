# What an install puts beside the program, and how CPack makes the .deb of it. An install (cmake
# --install, and the .tar.gz that scripts/package makes of one) holds the files as they are: the
# manual page, the documentation and the licence, uncompressed. What Debian wants on top of that
# (compressed pages and documents, its changelog, its copyright file in place of the licence) is
# done to the .deb's tree alone, by pacote/deb.cmake. scripts/package builds both packages; see
# the README, section "Install".
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT

set(HORTIVANTE_MANTENEDOR "Hortivante developers <hortivante@example.org>" CACHE STRING
    "Maintainer named in the .deb and in its changelog")

install(FILES ${PROJECT_SOURCE_DIR}/man/hortivante.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/docs/guia.md
  ${PROJECT_SOURCE_DIR}/docs/robustness.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME LICENSE)

configure_file(${PROJECT_SOURCE_DIR}/pacote/changelog ${PROJECT_BINARY_DIR}/pacote/changelog
               @ONLY)
# The .tar.gz holds a built program, so its name says for which machine; scripts/package reads it.
file(WRITE ${PROJECT_BINARY_DIR}/pacote/nome-do-arquivo
     "${PROJECT_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}\n")

set(CPACK_PACKAGE_NAME hortivante)
set(CPACK_PACKAGE_VENDOR "Hortivante developers")
set(CPACK_PACKAGE_CONTACT ${HORTIVANTE_MANTENEDOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep a small collection of plants watered, at the console")
set(CPACK_PACKAGE_DESCRIPTION [[
Hortivante is an interactive console program with which one person keeps a
small collection of plants watered: register plants, record waterings, ask
which plants are due for water, and keep a short list of care tasks.

The dialogue is in European Portuguese. The data lives in three plain
comma-separated files under data/ in the folder where the program is started;
a save writes each changed file whole to a temporary file and only then puts
it in place, so a crash or a full disk never leaves a file half written, and a
file that cannot be read in full is copied aside before anything replaces it.]])
# The .tar.gz is made by scripts/package from a plain install: CPack's archives take their entries
# in the order the file system lists them, which differs from one file system to another.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/pacotes)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps, run on the program as built.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/pacote/deb.cmake)
# Read by pacote/deb.cmake, which runs inside cpack.
set(CPACK_HORTIVANTE_FONTES ${PROJECT_SOURCE_DIR})
set(CPACK_HORTIVANTE_CHANGELOG ${PROJECT_BINARY_DIR}/pacote/changelog)
set(CPACK_HORTIVANTE_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_HORTIVANTE_MANDIR ${CMAKE_INSTALL_MANDIR})

# Reproducible: every entry's time is SOURCE_DATE_EPOCH, which scripts/package takes from the last
# commit unless it is set already; CPack then also writes the gzip headers without a time, sorts
# the entries and makes them root's. What it cannot hold still: the control field Installed-Size
# counts the staged directories' sizes as the file system reports them, so the .deb is the same
# byte for byte between builds on the same kind of file system (ext4 and ext4, say), not between
# ext4 and tmpfs.
#
# lintian on the .deb reports no error and no warning (scripts/package --check fails on either),
# also with --pedantic. It reports one tag of the level "info", left as it is:
#   binary-has-unneeded-section .comment: the .comment section, the compiler's name and version,
#   comes from the C library's start files linked into every program; CPack strips with a plain
#   strip, which keeps it. It costs a few dozen bytes and nothing at run time.
# The hardening lintian looks for (fortified functions, stack protector, read-only relocations)
# comes from the flags of the preset "package".

include(CPack)
