# Every folder of the tree that has a CMakeLists.txt is part of the build.
#
# Folders are listed by name where they are added (never "add it if it is
# there"), so a missing folder fails at add_subdirectory. This check covers
# the other half: a folder that was written but never listed would otherwise
# drop its library or its tests without a word.
#
# Folders that an option leaves out on purpose are not expected: tests/ with
# SCALORA_BUILD_TESTS off, bench/ with SCALORA_BUILD_BENCH off, the fuzz
# folders without SCALORA_FUZZ. The engine-only builds (SCALORA_BUILD_APP off)
# are a deliberate subset and are not checked.

set(_SCALORA_TREE_ROOTS platform source photoshop catalog-stub tests bench)

function(_scalora_added_folders dir out)
  set(result ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _scalora_added_folders(${sub} more)
    list(APPEND result ${more})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(scalora_check_folders)
  if(NOT SCALORA_BUILD_APP)
    return()
  endif()
  _scalora_added_folders(${PROJECT_SOURCE_DIR} added)
  set(forgotten "")
  foreach(root IN LISTS _SCALORA_TREE_ROOTS)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${root})
      continue()
    endif()
    file(GLOB_RECURSE lists LIST_DIRECTORIES false RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
    foreach(file IN LISTS lists)
      get_filename_component(rel ${file} DIRECTORY)
      if(NOT SCALORA_BUILD_TESTS AND rel MATCHES "^tests(/|$)")
        continue()
      endif()
      if(NOT SCALORA_BUILD_BENCH AND rel MATCHES "^bench(/|$)")
        continue()
      endif()
      if(NOT SCALORA_FUZZ AND rel MATCHES "(^|/)fuzz$")
        continue()
      endif()
      if(NOT ${PROJECT_SOURCE_DIR}/${rel} IN_LIST added)
        list(APPEND forgotten ${rel})
      endif()
    endforeach()
  endforeach()
  if(forgotten)
    list(JOIN forgotten ", " text)
    message(FATAL_ERROR "Folders with a CMakeLists.txt that the build never adds: ${text}. "
                        "List each where its parent adds its neighbours.")
  endif()
endfunction()
