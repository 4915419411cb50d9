# SPDX-License-Identifier: GPL-3.0-or-later
# Checks (cmake -P, with TOP set to the source tree) that every source, build and script file
# names its licence in one of its first three lines. Prints each file that does not.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE ${TOP}
  ${TOP}/*.cpp ${TOP}/*.h ${TOP}/*.cmake ${TOP}/*.sh ${TOP}/CMakeLists.txt)
list(APPEND files .ci/run run.sh test.sh)
set(missing "")
foreach(file IN LISTS files)
  if(file MATCHES "^(build|\\.git)/|/fixtures/|^[^/]*build[^/]*/")
    continue()
  endif()
  file(STRINGS ${TOP}/${file} head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: GPL-3.0-or-later")
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n" text)
  message(FATAL_ERROR "No SPDX-License-Identifier line in the first three lines of:\n${text}")
endif()
message(STATUS "every source names its licence")
