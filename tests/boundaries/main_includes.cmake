# Checks that only the main window's modules and the program's shell include
# the main window's headers (app/main_*.h).
#
#   cmake -DSOURCE_DIR=<tree> -DFOLDERS=app,flashui -DPENDING=<list file> -P main_includes.cmake
#
# Every .h and .cpp under each folder of FOLDERS counts. The shell is listed
# below. The PENDING file lists includes still waiting to move, one
# "<file> <header>" a line ("#" starts a comment): those pass, and a line
# that no longer matches an include fails, so that the list empties as the
# screens move to the shared floor.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/boundary_lists.cmake)

if(NOT SOURCE_DIR OR NOT FOLDERS OR NOT PENDING)
  message(FATAL_ERROR "main_includes.cmake needs SOURCE_DIR, FOLDERS and PENDING")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")

# The program's shell: the instance, the start-up, the table of screens,
# the program's start, and flashui's module that fills its entries of the
# table.
set(shell app/app_instance app/app_startup app/app_seams app/sorvi_main flashui/flash_seams)

read_pending_list(${PENDING} pending)
list_folder_sources(${SOURCE_DIR} "${FOLDERS}" sources)

set(offences 0)
set(seen "")
foreach(source IN LISTS sources)
  string(REGEX REPLACE "\\.(h|cpp)$" "" module "${source}")
  if(module MATCHES "^app/main_[^/]*$" OR module IN_LIST shell)
    continue()
  endif()
  read_includes(${SOURCE_DIR} ${source} targets)
  foreach(target IN LISTS targets)
    # Includes are written from the tree's root; a bare name is the
    # folder's own.
    if(source MATCHES "^app/[^/]+$" AND target MATCHES "^main_[^/]*\\.h$")
      set(target "app/${target}")
    endif()
    if(NOT target MATCHES "^app/main_[^/]*\\.h$")
      continue()
    endif()
    if("${source} ${target}" IN_LIST pending)
      list(APPEND seen "${source} ${target}")
    else()
      message("${source} includes ${target}, but only the main window (app/main_*) and the shell may")
      math(EXPR offences "${offences} + 1")
    endif()
  endforeach()
endforeach()

report_stale_pending(${PENDING} "${pending}" "${seen}" included offences)

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} offence(s) against including the main window only from itself and the shell")
endif()
message(STATUS "The main window's headers included only by itself and the shell")
