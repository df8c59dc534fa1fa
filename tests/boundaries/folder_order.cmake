# Checks that every folder includes only its own headers and those of the
# folders below it.
#
#   cmake -DSOURCE_DIR=<tree> -DFOLDERS=engine,app -P folder_order.cmake
#
# Every .h and .cpp under each folder of FOLDERS counts. An include written
# from the tree's root ("engine/utf8.h") names its folder. Fails, naming each
# offence, when a file includes a folder that the table below does not put
# under its own, or when a folder of FOLDERS has no row in the table.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/boundary_lists.cmake)

if(NOT SOURCE_DIR OR NOT FOLDERS)
  message(FATAL_ERROR "folder_order.cmake needs SOURCE_DIR and FOLDERS")
endif()
set(folder_names "${FOLDERS}")
string(REPLACE "," ";" FOLDERS "${FOLDERS}")

# The folders under each folder, as docs/architecture.md draws them:
# platform ← engine ← toolkit ← app; engine ← flash ← flashui, with app
# linking flash, and flashui above app. The recogniser uses nothing else.
set(under_platform "")
set(under_recognizer "")
set(under_engine platform)
set(under_resources platform)
set(under_flash engine platform)
set(under_toolkit engine platform)
set(under_converter flash engine platform)
set(under_launcher platform)
set(under_app toolkit flash resources recognizer engine platform)
set(under_flashui app toolkit flash resources recognizer engine platform)
set(known platform recognizer engine resources flash toolkit converter launcher app flashui)

# The includes upward, "<file> <header>" each: the program's start fills
# flashui's entries of the shell's table of screens.
set(upward "app/sorvi_main.cpp flashui/flash_seams.h")

set(offences 0)
foreach(folder IN LISTS FOLDERS)
  if(NOT folder IN_LIST known)
    message("${folder}/: no row in the folder order of folder_order.cmake")
    math(EXPR offences "${offences} + 1")
  endif()
endforeach()

list_folder_sources(${SOURCE_DIR} "${FOLDERS}" sources)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  if(NOT folder IN_LIST known)
    continue()  # reported above
  endif()
  read_includes(${SOURCE_DIR} ${source} targets)
  foreach(target IN LISTS targets)
    if(NOT target MATCHES "^([^/]+)/")
      continue()  # the folder's own
    endif()
    set(other "${CMAKE_MATCH_1}")
    if(other STREQUAL folder OR other IN_LIST under_${folder} OR NOT IS_DIRECTORY ${SOURCE_DIR}/${other})
      continue()
    endif()
    if("${source} ${target}" IN_LIST upward)
      continue()
    endif()
    string(REPLACE ";" ", " allowed "${under_${folder}}")
    if(NOT allowed)
      set(allowed "nothing else")
    endif()
    message("${source} includes ${target}, but ${folder}/ reaches only down to: ${allowed}")
    math(EXPR offences "${offences} + 1")
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} offence(s) against the order of the folders")
endif()
message(STATUS "Folder order kept in: ${folder_names}")
