# Checks that a folder's modules include only modules above them in the
# module table of its README.md.
#
#   cmake -DSOURCE_DIR=<tree> -DFOLDERS=engine,toolkit -P module_order.cmake
#
# Every table whose first header cell is "module" counts, in the order the
# README gives them. A row is one unit and names its modules in backticks in
# its first cell ("`lookup_session` (+ `lookup_commands.cpp`)"); a row whose
# first cell starts with "+" belongs to the unit of the row above. Modules
# of one unit may include each other. Every .h and .cpp directly in the
# folder belongs to a row. Fails, naming each offence, when a file includes
# a module of its folder that belongs to a unit below its own, or when a
# file has no row.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT FOLDERS)
  message(FATAL_ERROR "module_order.cmake needs SOURCE_DIR and FOLDERS")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")

set(offences 0)

foreach(folder IN LISTS FOLDERS)
  set(readme ${SOURCE_DIR}/${folder}/README.md)
  if(NOT EXISTS ${readme})
    message("${folder}/README.md: missing")
    math(EXPR offences "${offences} + 1")
    continue()
  endif()

  # One list item per line; semicolons and brackets in the text would
  # otherwise split or group the items.
  file(READ ${readme} text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(unit 0)
  set(in_table FALSE)
  set(modules "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^\\|")
      set(in_table FALSE)
      continue()
    endif()
    string(REGEX MATCH "^\\|([^|]*)\\|" _ "${line}")
    string(STRIP "${CMAKE_MATCH_1}" cell)
    if(cell STREQUAL "module")
      set(in_table TRUE)
      continue()
    endif()
    if(NOT in_table OR cell MATCHES "^-+$")
      continue()
    endif()
    if(NOT cell MATCHES "^\\+" OR unit EQUAL 0)
      math(EXPR unit "${unit} + 1")
    endif()
    string(REGEX MATCHALL "`[^`]+`" names "${cell}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "^`(.*)`$" "\\1" name "${name}")
      string(REGEX REPLACE "\\.(h|cpp)$" "" name "${name}")
      set(unit_of_${name} ${unit})
      list(APPEND modules ${name})
    endforeach()
  endforeach()

  file(GLOB sources RELATIVE ${SOURCE_DIR}/${folder} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(SORT sources)
  foreach(source IN LISTS sources)
    string(REGEX REPLACE "\\.(h|cpp)$" "" stem "${source}")
    if(NOT DEFINED unit_of_${stem})
      message("${folder}/${source}: module `${stem}` has no row in ${folder}/README.md")
      math(EXPR offences "${offences} + 1")
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${folder}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "\"([^\"]+)\"" _ "${include}")
      set(target "${CMAKE_MATCH_1}")
      # Includes are written from the tree's root ("engine/utf8.h"); a bare
      # name is the folder's own.
      if(target MATCHES "^${folder}/([^/]+)\\.h$")
        set(other "${CMAKE_MATCH_1}")
      elseif(target MATCHES "^([^/]+)\\.h$")
        set(other "${CMAKE_MATCH_1}")
      else()
        continue()
      endif()
      if(NOT DEFINED unit_of_${other})
        continue()  # reported as a file without a row
      endif()
      if(unit_of_${other} GREATER unit_of_${stem})
        message("${folder}/${source} includes ${target}, but ${folder}/README.md lists `${other}` "
                "below `${stem}` (row ${unit_of_${other}} under row ${unit_of_${stem}})")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()

  foreach(name IN LISTS modules)
    unset(unit_of_${name})
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} offence(s) against the module order of the READMEs")
endif()
message(STATUS "Module order kept in: ${FOLDERS}")
