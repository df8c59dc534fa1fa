# Checks that only the main window's modules and the program's shell include
# the main window's headers (app/main_*.h), directly or through another
# header: a shell header that includes one passes it on to every file that
# includes the shell header, so the check follows the includes of the
# headers a file includes (those in the tree; a main window's header ends
# the walk, since including it is the offence already).
#
#   cmake -DSOURCE_DIR=<tree> -DFOLDERS=app,flashui -DPENDING=<list file> -P main_includes.cmake
#
# Every .h and .cpp under each folder of FOLDERS counts. The shell is listed
# below. The PENDING file lists includes still waiting to move, one
# "<file> <header>" a line ("#" starts a comment), the header reached
# directly or through another: those pass, and a line that no longer matches
# an include fails, so that the list empties as the screens move to the
# shared floor.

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

# Includes are written from the tree's root; a bare name is the including
# file's own folder's.
function(resolve_include source target out)
  if(NOT target MATCHES "/")
    get_filename_component(folder "${source}" DIRECTORY)
    if(folder)
      set(target "${folder}/${target}")
    endif()
  endif()
  set(${out} "${target}" PARENT_SCOPE)
endfunction()

# The main window's headers `header` brings with it, included by it or by a
# header it includes (not through a main window's header), into `out`.
# Each header is read once; an include cycle (which the module order
# forbids) is cut where it closes.
function(main_headers_reached header out)
  get_property(known GLOBAL PROPERTY "main_reach ${header}" SET)
  if(known)
    get_property(reached GLOBAL PROPERTY "main_reach ${header}")
    set(${out} "${reached}" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY "main_reach ${header}" "")
  set(reached "")
  if(EXISTS ${SOURCE_DIR}/${header} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${header})
    read_includes(${SOURCE_DIR} ${header} targets)
    foreach(target IN LISTS targets)
      resolve_include(${header} ${target} target)
      if(target MATCHES "^app/main_[^/]*\\.h$")
        list(APPEND reached ${target})
      else()
        main_headers_reached(${target} further)
        list(APPEND reached ${further})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES reached)
  endif()
  set_property(GLOBAL PROPERTY "main_reach ${header}" "${reached}")
  set(${out} "${reached}" PARENT_SCOPE)
endfunction()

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
  # The main window's headers the file includes itself ("-"), then those
  # that come with the other headers it includes, each named once with the
  # first header it came through.
  set(reached "")
  set(through "")
  foreach(target IN LISTS targets)
    resolve_include(${source} ${target} target)
    if(target MATCHES "^app/main_[^/]*\\.h$")
      list(APPEND reached ${target})
      list(APPEND through "-")
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    resolve_include(${source} ${target} target)
    if(target MATCHES "^app/main_[^/]*\\.h$")
      continue()
    endif()
    main_headers_reached(${target} further)
    foreach(header IN LISTS further)
      if(NOT header IN_LIST reached)
        list(APPEND reached ${header})
        list(APPEND through ${target})
      endif()
    endforeach()
  endforeach()
  list(LENGTH reached count)
  if(count EQUAL 0)
    continue()
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    list(GET reached ${i} header)
    list(GET through ${i} via)
    if("${source} ${header}" IN_LIST pending)
      list(APPEND seen "${source} ${header}")
    elseif(via STREQUAL "-")
      message("${source} includes ${header}, but only the main window (app/main_*) and the shell may")
      math(EXPR offences "${offences} + 1")
    else()
      message("${source} includes ${header} through ${via}, but only the main window (app/main_*) and the shell may")
      math(EXPR offences "${offences} + 1")
    endif()
  endforeach()
endforeach()

report_stale_pending(${PENDING} "${pending}" "${seen}" included offences)

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} offence(s) against including the main window only from itself and the shell")
endif()
message(STATUS "The main window's headers included only by itself and the shell")
