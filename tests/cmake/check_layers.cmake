# Runs the layer and folder checks over scratch projects, one case each, and
# fails when a case that must configure does not, or a case that must fail
# configures or fails for another reason.
#
#   cmake -DSCALORA_CMAKE_DIR=<cmake folder> -DSCRATCH_DIR=<dir> [-DCMAKE_GENERATOR=<g>] -P check_layers.cmake
#
# The scratch project declares a few libraries under the project's real target
# names (with an empty C source; nothing is built) and the case's links, then
# runs the checks as the top-level CMakeLists.txt does. The build folder is
# reused between cases, so the compiler is looked for once.

foreach(var SCALORA_CMAKE_DIR SCRATCH_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is required")
  endif()
endforeach()
set(src ${SCRATCH_DIR}/src)
set(bin ${SCRATCH_DIR}/build)

set(_scratch_top [=[
cmake_minimum_required(VERSION 3.22)
project(LayerCheckScratch LANGUAGES C)
list(APPEND CMAKE_MODULE_PATH ${SCALORA_CMAKE_DIR})
include(ScaloraLayers)
include(ScaloraFolders)
set(SCALORA_BUILD_APP ON)
set(SCALORA_BUILD_TESTS ON)
set(SCALORA_BUILD_BENCH ON)
file(WRITE ${PROJECT_BINARY_DIR}/empty.c "")
# Libraries of the given names (with the project's alias style for "ns::name").
function(libs)
  foreach(name IN LISTS ARGN)
    add_library(${name} STATIC ${PROJECT_BINARY_DIR}/empty.c)
  endforeach()
endfunction()
# Writes <rel>/CMakeLists.txt with <code>; ADD also adds the folder.
function(folder rel code)
  file(WRITE ${PROJECT_SOURCE_DIR}/${rel}/CMakeLists.txt "${code}")
  if("ADD" IN_LIST ARGN)
    add_subdirectory(${rel})
  endif()
endfunction()
include(${PROJECT_SOURCE_DIR}/case.cmake)
scalora_check_layers()
scalora_check_folders()
]=])

# Each case: <name>_expect is "" for a configure that must pass, or a regular
# expression the failing configure's message must match; <name> is the code.
set(cases)

list(APPEND cases links_follow_the_direction)
set(links_follow_the_direction_expect "")
set(links_follow_the_direction [=[
libs(vx_corefoundation vx_core stng vx_imaging vx_document vx_imageformats vx_fw_base vx_widgets vx_kmf
     ps_serverapi sx_hostconfig sx_settings sx_docmgr moirex_model moirex_glue sx_proxy sx_app)
add_library(scalora::vx_core ALIAS vx_core)
target_link_libraries(vx_core PUBLIC vx_corefoundation)
target_link_libraries(stng PRIVATE scalora::vx_core)
target_link_libraries(vx_document PUBLIC vx_imaging PRIVATE vx_core)
target_link_libraries(ps_serverapi PUBLIC vx_document)
target_link_libraries(sx_settings PUBLIC vx_kmf PRIVATE sx_hostconfig)
target_link_libraries(moirex_model PUBLIC vx_kmf stng PRIVATE sx_docmgr)
target_link_libraries(moirex_glue PUBLIC moirex_model)
target_link_libraries(sx_proxy PUBLIC ps_serverapi PRIVATE moirex_model)
target_link_libraries(sx_app PUBLIC sx_proxy sx_settings moirex_glue $<$<BOOL:1>:vx_widgets>)
add_executable(Scalora ${PROJECT_BINARY_DIR}/empty.c)
target_link_libraries(Scalora PRIVATE sx_app)
add_custom_target(not_a_library)
# Test helpers, tests and a module plug-in of the tests rank by what they are.
folder(tests [[
add_library(app_test_helper STATIC ${PROJECT_BINARY_DIR}/empty.c)
target_link_libraries(app_test_helper PUBLIC sx_app)
add_executable(app_tests ${PROJECT_BINARY_DIR}/empty.c)
target_link_libraries(app_tests PRIVATE app_test_helper sx_app)
add_library(test_module MODULE ${PROJECT_BINARY_DIR}/empty.c)
target_link_libraries(test_module PRIVATE vx_kmf sx_settings)
]] ADD)
folder(bench [[
add_executable(some_bench ${PROJECT_BINARY_DIR}/empty.c)
target_link_libraries(some_bench PRIVATE sx_app)
]] ADD)
]=])

list(APPEND cases platform_layer_links_up)
set(platform_layer_links_up_expect "vx_imaging \\(rank 30\\) must not link vx_document \\(rank 40\\)")
set(platform_layer_links_up [=[
libs(vx_imaging vx_document)
target_link_libraries(vx_imaging PRIVATE vx_document)
]=])

list(APPEND cases module_links_the_application)
set(module_links_the_application_expect "moirex_glue \\(rank 155\\) must not link sx_app \\(rank 190\\)")
set(module_links_the_application [=[
libs(moirex_glue sx_app)
add_library(scalora::sx_app ALIAS sx_app)
target_link_libraries(moirex_glue PRIVATE scalora::sx_app)
]=])

list(APPEND cases subsystem_links_a_module_above_it)
set(subsystem_links_a_module_above_it_expect "sx_settings \\(rank 120\\) must not link moirex_model \\(rank 150\\)")
set(subsystem_links_a_module_above_it [=[
libs(sx_settings moirex_model)
target_link_libraries(sx_settings INTERFACE $<$<BOOL:1>:moirex_model>)
]=])

list(APPEND cases plugin_module_links_the_application)
set(plugin_module_links_the_application_expect "test_module \\(rank 150\\) must not link sx_app \\(rank 190\\)")
set(plugin_module_links_the_application [=[
libs(sx_app)
folder(tests [[
add_library(test_module MODULE ${PROJECT_BINARY_DIR}/empty.c)
target_link_libraries(test_module PRIVATE sx_app)
]] ADD)
]=])

list(APPEND cases framework_links_the_application)
set(framework_links_the_application_expect "vx_widgets \\(rank 80\\) must not link sx_docmgr \\(rank 140\\)")
set(framework_links_the_application [=[
libs(vx_widgets sx_docmgr)
target_link_libraries(vx_widgets PUBLIC sx_docmgr)
]=])

list(APPEND cases library_links_the_executable)
set(library_links_the_executable_expect "sx_app \\(rank 190\\) must not link Scalora \\(rank 200\\)")
set(library_links_the_executable [=[
libs(sx_app)
add_executable(Scalora ${PROJECT_BINARY_DIR}/empty.c)
set_target_properties(Scalora PROPERTIES ENABLE_EXPORTS ON)
target_link_libraries(sx_app PRIVATE Scalora)
]=])

list(APPEND cases engine_links_another_layer)
set(engine_links_another_layer_expect "The scaling engine links only vx_core, not vx_corefoundation")
set(engine_links_another_layer [=[
libs(stng vx_corefoundation)
target_link_libraries(stng PRIVATE vx_corefoundation)
]=])

list(APPEND cases plugin_links_the_codecs)
set(plugin_links_the_codecs_expect "ps_filter must not link vx_imageformats \\(rank 50\\): it links only ranks up to 49")
set(plugin_links_the_codecs [=[
libs(vx_imageformats)
add_library(ps_filter MODULE ${PROJECT_BINARY_DIR}/empty.c)
target_link_libraries(ps_filter PRIVATE vx_imageformats)
]=])

list(APPEND cases unranked_library)
set(unranked_library_expect "Targets without a layer rank: sx_newthing \\(source/newthing\\)")
set(unranked_library [=[
folder(source/newthing [[
add_library(sx_newthing STATIC ${PROJECT_BINARY_DIR}/empty.c)
]] ADD)
]=])

list(APPEND cases unranked_executable)
set(unranked_executable_expect "Targets without a layer rank: stubhelper \\(catalog-stub\\)")
set(unranked_executable [=[
folder(catalog-stub [[
add_executable(stubhelper ${PROJECT_BINARY_DIR}/empty.c)
]] ADD)
]=])

list(APPEND cases forgotten_folders)
set(forgotten_folders_expect "the build never adds: source/common/forgotten, tests/source/common/forgotten\\.")
set(forgotten_folders [=[
folder(source/common/forgotten "")
folder(tests/source/common/forgotten "")
folder(tests/platform/ipc/fuzz "")
]=])

file(REMOVE_RECURSE ${SCRATCH_DIR})
set(generator_args "")
if(CMAKE_GENERATOR)
  set(generator_args -G ${CMAKE_GENERATOR})
endif()
set(failed "")
foreach(case IN LISTS cases)
  file(REMOVE_RECURSE ${src})
  file(WRITE ${src}/CMakeLists.txt "${_scratch_top}")
  file(WRITE ${src}/case.cmake "${${case}}")
  set(args)
  if(NOT EXISTS ${bin}/CMakeCache.txt)
    set(args ${generator_args})
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} ${args} -S ${src} -B ${bin} -DSCALORA_CMAKE_DIR=${SCALORA_CMAKE_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # CMake wraps long messages; compare them on one line.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${out} ${err}")
  set(expect "${${case}_expect}")
  if(expect STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failed ${case})
      message("${case}: expected a clean configure, got:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failed ${case})
    message("${case}: expected the configure to fail with \"${expect}\", but it passed")
  elseif(NOT text MATCHES "${expect}")
    list(APPEND failed ${case})
    message("${case}: expected a failure matching \"${expect}\", got:\n${err}")
  else()
    message("${case}: ok")
  endif()
endforeach()
if(failed)
  list(JOIN failed ", " text)
  message(FATAL_ERROR "Cases that failed: ${text}")
endif()
