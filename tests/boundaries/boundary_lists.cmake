# What the boundary checks share: the pending lists and the sources of the
# folders they check.

# Reads a list of lines still waiting to move ("#" starts a comment) into
# `out`, each line's fields joined by one space.
function(read_pending_list file out)
  set(entries "")
  file(STRINGS ${file} lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
      string(REGEX REPLACE "[ \t]+" " " line "${line}")
      list(APPEND entries "${line}")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# Every .h and .cpp under the folders of `folders` (a list), relative to
# `root` and sorted, into `out`.
function(list_folder_sources root folders out)
  set(sources "")
  foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found RELATIVE ${root} ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(SORT sources)
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

# The quoted includes of `source` (relative to `root`), as written, into `out`.
function(read_includes root source out)
  set(targets "")
  file(STRINGS ${root}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
    list(APPEND targets "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Names each line of the pending list `pending` that the check did not meet
# (`seen`) as stale, "no longer <what> there", and adds them to the count in
# the variable named `count`.
function(report_stale_pending file pending seen what count)
  set(n ${${count}})
  foreach(entry IN LISTS pending)
    if(NOT entry IN_LIST seen)
      message("${file}: \"${entry}\" is no longer ${what} there; take it off the list")
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  set(${count} ${n} PARENT_SCOPE)
endfunction()
