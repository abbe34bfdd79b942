# Test helpers: every test executable runs through tests/isolate, which gives
# each test process its own temporary HOME and XDG folders, the offscreen Qt
# platform and SCALORA_SOURCE_DIR (for fixtures).
find_package(GTest REQUIRED)
include(GoogleTest)

set(SCALORA_TEST_ISOLATE ${PROJECT_SOURCE_DIR}/tests/isolate)

# ctest runs each test program as one test: its tests one after another in
# one process, as a developer's run of the program runs them, so a test that
# leaves state behind for the next one is caught, and a process is started
# per program rather than per test (a start-up of Qt, the isolation folders
# and the fixtures' set-up for each of some 3,200 tests). The slow programs
# (the application's: each test starts the application) start first, so the
# longest programs do not begin when the others are done and leave the
# cores to one of them. SCALORA_TEST_EACH=ON registers every test on its
# own (the sanitizer passes do, so a slow program's tests spread over the
# cores).
option(SCALORA_TEST_EACH "Register each test of a program with ctest on its own" OFF)

# scalora_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [EMULATOR runner]
#                  [SHARDS n] [OPTIMIZED])
# Labels: unit, gui, golden, slow; engine (also run under the sanitizers) and
# threads (also run under ThreadSanitizer). SHARDS: a program that takes far
# longer than the others runs as n ctest tests, <name>/1 to <name>/n, each a
# share of its tests one after another in one process (GoogleTest's
# sharding), so the run does not wait for it alone at the end. OPTIMIZED:
# the program's own code does pixel work and is compiled with -O1 (below).
function(scalora_add_test name)
  cmake_parse_arguments(T "OPTIMIZED" "TIMEOUT;EMULATOR;SHARDS" "SOURCES;LIBS;LABELS" ${ARGN})
  # scalora_isolation_check (tests/CMakeLists.txt): a run outside
  # tests/isolate stops before its first test.
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:scalora_isolation_check>)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  # Shared test helpers (tests/support) are found by their bare names.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # A test's own code is compiled for build time, not run time: the code it
  # tests keeps the build's optimisation, and optimising GoogleTest's
  # expanded macros costs far more to compile than it ever saves in a run.
  # Unoptimised, a test file compiles in about half the time. The programs
  # whose own code does pixel work (reference results, picture comparisons:
  # the engine's and the golden tests, and those marked OPTIMIZED, such as
  # the resize module's application tests and the resize stack's) keep
  # -O1, which their runs need. The other threading tests' own code only
  # starts and waits for threads: unoptimised, they ran as fast.
  # Under AddressSanitizer every test's own code is unoptimised (the code
  # under test keeps -O1, and both keep the checks): instrumented and
  # optimised, a test file took nearly three times as long to compile, and
  # the tests ran no slower. Under ThreadSanitizer the threading tests'
  # own code keeps -O1: unoptimised it ran a quarter longer and saved
  # little of a much smaller build.
  if(SCALORA_SANITIZE MATCHES "address")
    target_compile_options(${name} PRIVATE -O0)
  elseif(T_OPTIMIZED OR T_LABELS MATCHES "(^|;)(engine|golden)(;|$)")
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  else()
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O0>)
  endif()
  # EMULATOR: another runner in the same manner (tests/isolate-xvfb for a
  # test that needs a display).
  if(NOT T_EMULATOR)
    set(T_EMULATOR ${SCALORA_TEST_ISOLATE})
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${T_EMULATOR})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(SCALORA_TEST_EACH)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_TESTS
      PROPERTIES TIMEOUT ${T_TIMEOUT})
    # Discovered tests take a property value of one item only; labels are a
    # list, so they are set by a script that runs after the discovered tests
    # were added.
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  else()
    # The program runs whole, its tests one after another in one process
    # (through its emulator, tests/isolate); TIMEOUT is each test's, and a
    # program may take several of them.
    math(EXPR whole_timeout "${T_TIMEOUT} * 6")
    if(whole_timeout LESS 1800)
      set(whole_timeout 1800)
    endif()
    if(NOT T_SHARDS)
      set(T_SHARDS 1)
    endif()
    foreach(shard RANGE 1 ${T_SHARDS})
      set(test ${name})
      if(T_SHARDS GREATER 1)
        set(test ${name}/${shard})
      endif()
      add_test(NAME ${test} COMMAND ${name})
      set_tests_properties(${test} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${whole_timeout})
      if(T_SHARDS GREATER 1)
        math(EXPR index "${shard} - 1")
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
      endif()
      if("slow" IN_LIST T_LABELS)
        set_tests_properties(${test} PROPERTIES COST 1000)
      endif()
    endforeach()
  endif()
  scalora_test_label_targets(${name} ${T_LABELS})
endfunction()

# One build target per label (scalora_tests_<label>), so a build that runs
# only some labels (the ThreadSanitizer pass runs "threads") compiles only
# the executables it runs. A test added with plain add_test names its
# executable here too, or a pass that runs its label finds nothing to run.
function(scalora_test_label_targets target)
  foreach(label IN LISTS ARGN)
    if(NOT TARGET scalora_tests_${label})
      add_custom_target(scalora_tests_${label})
    endif()
    add_dependencies(scalora_tests_${label} ${target})
  endforeach()
endfunction()

# scalora_add_fuzzer(<name> SOURCES ... FUZZES <libraries> [LIBS ...] [GROUP <target>])
# A libFuzzer target (the "fuzz" preset, clang). It and the libraries named
# in FUZZES (those whose parsers it feeds) are compiled for fuzzing:
# coverage feedback for libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, -O1. The rest of the fuzz build (what those
# libraries link, the application's widgets and catalog among it) is
# compiled plainly, unoptimised: a fuzzer runs little of it, and compiled
# for fuzzing it took some five times as long to build. Every program
# still links the sanitizers' run-time, so their allocator guards every
# heap block, wherever it was allocated. GROUP: the build target the fuzzer
# belongs to (made when missing).
set(SCALORA_FUZZ_OPTIONS -O1 -g1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
function(scalora_add_fuzzer name)
  cmake_parse_arguments(F "" "GROUP" "SOURCES;FUZZES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_FUZZES} ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  foreach(target IN ITEMS ${name} ${F_FUZZES})
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      set(target ${aliased})
    endif()
    get_target_property(done ${target} SCALORA_FUZZED)
    if(NOT done)
      target_compile_options(${target} PRIVATE ${SCALORA_FUZZ_OPTIONS})
      set_target_properties(${target} PROPERTIES SCALORA_FUZZED ON)
    endif()
  endforeach()
  if(F_GROUP)
    if(NOT TARGET ${F_GROUP})
      add_custom_target(${F_GROUP})
    endif()
    add_dependencies(${F_GROUP} ${name})
  endif()
endfunction()
