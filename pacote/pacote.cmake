# What an install puts beside the program (the manual page, the documentation) and how CPack
# packs it: a .deb for Debian and its derivatives, and a .tar.gz of the same tree for anywhere
# else. scripts/package builds both and checks them; see the README, section "Install".
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT

set(HORTIVANTE_MANTENEDOR "Hortivante developers <hortivante@example.org>" CACHE STRING
    "Maintainer named in the .deb and in its changelog")

# Debian wants manual pages and changelogs compressed, without a name or a time stamp in the gzip
# header so that two builds of the same sources give the same bytes.
find_program(HORTIVANTE_GZIP gzip REQUIRED)

function(hortivante_comprimir origem destino)
  add_custom_command(OUTPUT ${destino}
    COMMAND ${CMAKE_COMMAND} -E copy ${origem} ${destino}.tmp
    COMMAND ${HORTIVANTE_GZIP} -9nf ${destino}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${destino}.tmp.gz ${destino}
    DEPENDS ${origem}
    VERBATIM)
endfunction()

set(HORTIVANTE_PAGINA ${PROJECT_BINARY_DIR}/pacote/hortivante.1.gz)
set(HORTIVANTE_CHANGELOG ${PROJECT_BINARY_DIR}/pacote/changelog.gz)
configure_file(${PROJECT_SOURCE_DIR}/pacote/changelog ${PROJECT_BINARY_DIR}/pacote/changelog
               @ONLY)
hortivante_comprimir(${PROJECT_SOURCE_DIR}/man/hortivante.1 ${HORTIVANTE_PAGINA})
hortivante_comprimir(${PROJECT_BINARY_DIR}/pacote/changelog ${HORTIVANTE_CHANGELOG})
add_custom_target(hortivante_documentacao ALL
  DEPENDS ${HORTIVANTE_PAGINA} ${HORTIVANTE_CHANGELOG})

install(FILES ${HORTIVANTE_PAGINA} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/docs/robustness.md
  ${PROJECT_SOURCE_DIR}/pacote/copyright
  ${HORTIVANTE_CHANGELOG}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
set(CPACK_GENERATOR DEB TGZ)
# The .tar.gz holds a built program, so its name says for which machine.
set(CPACK_PACKAGE_FILE_NAME
    ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
# Whatever the umask of the machine that packs, the directories are the usual 0755.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps, run on the program as built.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# lintian on the .deb reports no error and no warning (scripts/package fails on either), also
# with --pedantic. It reports one tag of the level "info", left as it is:
#   binary-has-unneeded-section .comment: the .comment section, the compiler's name and version,
#   comes from the C library's start files linked into every program; CPack strips with a plain
#   strip, which keeps it. It costs a few dozen bytes and nothing at run time.
# The hardening lintian looks for (fortified functions, stack protector, read-only relocations)
# comes from the flags of the preset "package".

include(CPack)
