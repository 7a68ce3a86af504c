# Prints the build folder of a configure preset of CMakePresets.json (its binaryDir, inherited or
# its own, with ${sourceDir} and ${presetName} expanded), so that the scripts take each folder
# from the presets instead of restating it. Fails, saying so, when there is no such preset or no
# test preset of that name is asked for and missing.
# Usage: cmake -P scripts/preset-dir.cmake NAME [test]
#
# SPDX-FileCopyrightText: 2026 The Hortivante developers
# SPDX-License-Identifier: MIT

cmake_minimum_required(VERSION 3.25)
get_filename_component(fontes ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
file(READ ${fontes}/CMakePresets.json presets)
set(nome "${CMAKE_ARGV3}")
set(tipo "${CMAKE_ARGV4}")
if(nome STREQUAL "")
  message(FATAL_ERROR "usage: cmake -P scripts/preset-dir.cmake NAME [test]")
endif()

# Finds the preset of that name in one list; sets <saida> to its index, or -1.
function(procurar lista procurado saida)
  set(${saida} -1 PARENT_SCOPE)
  string(JSON quantos ERROR_VARIABLE erro LENGTH "${presets}" ${lista})
  if(erro OR quantos EQUAL 0)
    return()
  endif()
  math(EXPR ultimo "${quantos} - 1")
  foreach(i RANGE ${ultimo})
    string(JSON outro GET "${presets}" ${lista} ${i} name)
    if(outro STREQUAL procurado)
      set(${saida} ${i} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The index of a preset that may be used (one that exists and is not hidden), or a fatal error
# naming the kind of preset (test, configure).
function(exigir lista tipo_preset procurado saida)
  procurar(${lista} "${procurado}" i)
  if(i EQUAL -1)
    message(FATAL_ERROR "no ${tipo_preset} preset '${procurado}' in CMakePresets.json")
  endif()
  string(JSON escondido ERROR_VARIABLE erro GET "${presets}" ${lista} ${i} hidden)
  if(NOT erro AND escondido)
    message(FATAL_ERROR "the ${tipo_preset} preset '${procurado}' is hidden")
  endif()
  set(${saida} ${i} PARENT_SCOPE)
endfunction()

if(tipo STREQUAL "test")
  exigir(testPresets test "${nome}" i)
  string(JSON nome GET "${presets}" testPresets ${i} configurePreset)
elseif(NOT tipo STREQUAL "")
  message(FATAL_ERROR "usage: cmake -P scripts/preset-dir.cmake NAME [test]")
endif()
exigir(configurePresets configure "${nome}" i)

# The first binaryDir found, the preset's own first, then depth first through its inherits in
# order, as CMake resolves them.
function(pasta_de indice saida)
  string(JSON valor ERROR_VARIABLE erro GET "${presets}" configurePresets ${indice} binaryDir)
  if(NOT erro)
    set(${saida} "${valor}" PARENT_SCOPE)
    return()
  endif()
  string(JSON tipo_heranca ERROR_VARIABLE erro TYPE "${presets}" configurePresets ${indice}
         inherits)
  if(erro)
    set(${saida} "" PARENT_SCOPE)
    return()
  endif()
  set(pais "")
  if(tipo_heranca STREQUAL "STRING")
    string(JSON pai GET "${presets}" configurePresets ${indice} inherits)
    list(APPEND pais "${pai}")
  else()
    string(JSON quantos LENGTH "${presets}" configurePresets ${indice} inherits)
    math(EXPR ultimo "${quantos} - 1")
    foreach(j RANGE ${ultimo})
      string(JSON pai GET "${presets}" configurePresets ${indice} inherits ${j})
      list(APPEND pais "${pai}")
    endforeach()
  endif()
  foreach(pai IN LISTS pais)
    procurar(configurePresets "${pai}" k)
    pasta_de(${k} valor)
    if(NOT valor STREQUAL "")
      set(${saida} "${valor}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${saida} "" PARENT_SCOPE)
endfunction()

pasta_de(${i} pasta)
if(pasta STREQUAL "")
  message(FATAL_ERROR "the configure preset '${nome}' has no binaryDir")
endif()
string(REPLACE "\${sourceDir}" "${fontes}" pasta "${pasta}")
string(REPLACE "\${presetName}" "${nome}" pasta "${pasta}")
if(pasta MATCHES [[\$]])
  message(FATAL_ERROR "the binaryDir of '${nome}' uses a macro this script does not expand: ${pasta}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${pasta}")
