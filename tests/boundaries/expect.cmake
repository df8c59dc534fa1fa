# Runs one boundary check over a fixture tree and checks how it ends.
#
#   cmake -DCHECK=<script> -DSOURCE_DIR=<tree> [-DFOLDERS=…] [-DPENDING=…]
#         -DFAILS=ON|OFF -DEXPECT=<regex> -P expect.cmake
#
# Passes when the check fails exactly when FAILS says and its output
# matches EXPECT.

cmake_minimum_required(VERSION 3.25)

set(args -DSOURCE_DIR=${SOURCE_DIR})
if(FOLDERS)
  list(APPEND args -DFOLDERS=${FOLDERS})
endif()
if(PENDING)
  list(APPEND args -DPENDING=${PENDING})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${args} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(FAILS AND result EQUAL 0)
  message(FATAL_ERROR "the check passed; it should have failed")
endif()
if(NOT FAILS AND NOT result EQUAL 0)
  message(FATAL_ERROR "the check failed; it should have passed")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the output does not say: ${EXPECT}")
endif()
