# Checks that every preference id is named in engine/preferences.h and
# nowhere else.
#
#   cmake -DSOURCE_DIR=<tree> -DPENDING=<list file> [-DSKIP=<folder>] -P pref_ids.cmake
#
# A definition is a name kPref<Upper>… followed by "=" or "{" and a number,
# in any .h or .cpp of the tree outside the build folders (build*) and SKIP.
# The PENDING file lists definitions still waiting to move, one
# "<path> <name>" a line ("#" starts a comment): those pass, and a line that
# no longer matches a definition fails, so that the list empties as they
# move.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/boundary_lists.cmake)

if(NOT SOURCE_DIR OR NOT PENDING)
  message(FATAL_ERROR "pref_ids.cmake needs SOURCE_DIR and PENDING")
endif()

read_pending_list(${PENDING} pending)

file(GLOB top RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(folders "")
foreach(entry IN LISTS top)
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry} AND NOT entry MATCHES "^(build|\\.)")
    list(APPEND folders ${entry})
  endif()
endforeach()
list_folder_sources(${SOURCE_DIR} "${folders}" sources)

set(offences 0)
set(seen "")
set(definition "kPref[A-Z][A-Za-z0-9_]*[ \t]*[={][ \t]*-?[0-9]")
foreach(source IN LISTS sources)
  if(source STREQUAL "engine/preferences.h")
    continue()
  endif()
  if(SKIP AND source MATCHES "^${SKIP}/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "${definition}")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "${definition}" hits "${line}")
    foreach(hit IN LISTS hits)
      string(REGEX MATCH "^kPref[A-Za-z0-9_]*" name "${hit}")
      if("${source} ${name}" IN_LIST pending)
        list(APPEND seen "${source} ${name}")
      else()
        message("${source}: ${name} is defined here; preference ids belong in engine/preferences.h")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

report_stale_pending(${PENDING} "${pending}" "${seen}" defined offences)

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} offence(s) against naming preference ids in engine/preferences.h only")
endif()
message(STATUS "Preference ids named only in engine/preferences.h")
