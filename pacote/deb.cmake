# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the .deb's staging tree, after the plain install and
# before the .deb is made of it: what Debian wants and a plain install has no use for, as
# debhelper's dh_installchangelogs and dh_compress would do it. The manual page and the changelog
# are compressed, and so is each document larger than 4 KiB; the Debian changelog is added; the
# licence goes, since Debian's machine-readable copyright file carries its text. gzip -n keeps
# the name and time out of each header, so that two builds give the same bytes.
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(GZIP gzip REQUIRED)

set(raiz ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(documentacao ${raiz}/${CPACK_HORTIVANTE_DOCDIR})
if(NOT IS_DIRECTORY ${documentacao})
  message(FATAL_ERROR "pacote/deb.cmake: no ${documentacao} in the staging tree")
endif()

function(comprimir ficheiro)
  execute_process(COMMAND ${GZIP} -9n ${ficheiro} RESULT_VARIABLE estado)
  if(NOT estado EQUAL 0)
    message(FATAL_ERROR "pacote/deb.cmake: gzip -9n ${ficheiro} failed")
  endif()
endfunction()

set(permissoes OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE ${documentacao}/LICENSE)
file(COPY ${CPACK_HORTIVANTE_FONTES}/pacote/copyright DESTINATION ${documentacao}
     FILE_PERMISSIONS ${permissoes})
file(COPY ${CPACK_HORTIVANTE_CHANGELOG} DESTINATION ${documentacao} FILE_PERMISSIONS ${permissoes})
comprimir(${documentacao}/changelog)

file(GLOB documentos ${documentacao}/*.md)
foreach(documento IN LISTS documentos)
  file(SIZE ${documento} tamanho)
  if(tamanho GREATER 4096)
    comprimir(${documento})
  endif()
endforeach()

file(GLOB paginas ${raiz}/${CPACK_HORTIVANTE_MANDIR}/man*/*)
foreach(pagina IN LISTS paginas)
  comprimir(${pagina})
endforeach()
