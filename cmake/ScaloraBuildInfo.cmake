# Run at every build (cmake -P): writes the header that names the commit the
# build was made from and that commit's date, for the About box. The header
# is rewritten only when its text changes, so an unchanged tree rebuilds
# nothing. Outside a git checkout both are empty.
#   -DSOURCE_DIR=<tree> -DOUTPUT=<header> -DVERSION=<project version>
set(commit "")
set(date "")
find_program(SCALORA_GIT git)
if(SCALORA_GIT)
  execute_process(COMMAND "${SCALORA_GIT}" -C "${SOURCE_DIR}" log -1 "--format=%h %cs"
                  OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND out MATCHES "^([0-9a-f]+) ([0-9-]+)$")
    set(commit "${CMAKE_MATCH_1}")
    set(date "${CMAKE_MATCH_2}")
  endif()
endif()
set(text "#pragma once\n// Written by cmake/ScaloraBuildInfo.cmake at build time.\n#define SCALORA_BUILD_VERSION \"${VERSION}\"\n#define SCALORA_BUILD_COMMIT \"${commit}\"\n#define SCALORA_BUILD_DATE \"${date}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
