# Build time: the linker, and precompiled headers for the Qt targets.
#
# The test programs link large static libraries, and the default linker
# (GNU ld) spends most of a test program's link time reading them: gold,
# which binutils ships beside it, links the same programs about three times
# faster, and mold (scripts/install-deps installs it) in about a third of
# gold's processor time again (0.3 s against 0.8 s for a browse test
# program); Clang uses it as well, its sanitizer builds (the fuzz targets)
# too. Clang's sanitizer runtimes make gold warn, so Clang without mold
# keeps the default linker. SCALORA_LINKER picks another (bfd, gold, lld)
# or, empty, the toolchain's default; a linker the compiler cannot use
# is left out with a message, so a build never fails for want of it.
find_program(SCALORA_MOLD_PROGRAM mold)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND SCALORA_MOLD_PROGRAM)
  set(_scalora_default_linker "mold")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND SCALORA_MOLD_PROGRAM)
  set(_scalora_default_linker "mold")
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_scalora_default_linker "gold")
else()
  set(_scalora_default_linker "")
endif()
set(SCALORA_LINKER "${_scalora_default_linker}" CACHE STRING
    "Linker the compiler is told to use (-fuse-ld=); empty for its default")
if(SCALORA_LINKER)
  include(CheckLinkerFlag)
  string(MAKE_C_IDENTIFIER "SCALORA_CAN_LINK_WITH_${SCALORA_LINKER}" _scalora_linker_ok)
  check_linker_flag(CXX "-fuse-ld=${SCALORA_LINKER}" ${_scalora_linker_ok})
  if(${_scalora_linker_ok})
    add_link_options("-fuse-ld=${SCALORA_LINKER}")
    # mold hands the finished program back from a child process that still
    # holds the file for a moment: the test discovery that runs a program
    # right after its link then met "Text file busy" now and then. Without
    # the fork the link ends when the file is closed.
    #
    # mold 1.10 (Debian 12's) may start the read-only-after-relocation range
    # at a thread-local variable's address inside a page it never maps, when
    # the code before it ends just short of a page boundary: the program
    # then fails to start ("cannot apply additional memory protection after
    # relocation"), depending only on how long the code came out (the same
    # sources built at another path did). Each segment on pages of its own
    # keeps that range on mapped pages.
    if(SCALORA_LINKER STREQUAL "mold")
      add_link_options("-Wl,--no-fork" "-Wl,-z,separate-loadable-segments")
    endif()
  else()
    message(STATUS "The ${SCALORA_LINKER} linker is not usable here: linking with the default one")
  endif()
endif()

#
# A file that includes Qt Widgets spends about two thirds of its compile
# time parsing Qt's headers; a Qt-free file spends most of it optimising its
# own code. So a target that links Qt and has at least
# _SCALORA_PCH_MIN_SOURCES C++ files gets one precompiled header of the Qt,
# standard-library (and, for tests, GoogleTest) headers its files include
# most; below that, building the header costs more than it saves. Qt-free
# targets get none. C sources are left alone.
#
# SCALORA_PCH=OFF builds without them (with SCALORA_UNITY=OFF, for instance
# to check that every file includes what it uses).
#
# A precompiled header hides a missing include: a file that uses QDir without
# including it compiles while the header brings it in, and fails on a machine
# or in a build without it. So in every target that gets one, one C++ file
# is also parsed on its own, without the header, by a target of its own
# (<target>_includecheck, see _scalora_add_include_check), which fails the
# build on such a file. The file is compiled in its target as every other
# file; the check only parses it (-fsyntax-only), so it costs the file's
# headers without the header and none of the code generation. Which file is
# checked follows from the target's file list (a hash of its name and
# length), so it moves whenever a target gains or loses a file; a whole build
# with SCALORA_PCH=OFF and SCALORA_UNITY=OFF checks every file at once and
# needs no check targets. SCALORA_PCH_CHECK=OFF makes none: the presets
# turn them off, as the test command parses every file of the tree on its
# own anyway (scripts/check-includes); a default configuration keeps them.
#
# The test programs are left out unless SCALORA_PCH_CHECK=ALL: a test file
# is mostly the parse of Qt's and GoogleTest's headers, so their checks cost
# a two-core build a minute and a quarter (half of all checks) and guard
# only the project's own builds, which always have the header; the
# libraries and programs users build are checked every time.

option(SCALORA_PCH "Precompile the headers most files of a target include" ON)
set(SCALORA_PCH_CHECK ON CACHE STRING
    "Parse one file of each target alone, without the precompiled header: ON (libraries and programs), ALL (test programs too) or OFF")
set_property(CACHE SCALORA_PCH_CHECK PROPERTY STRINGS ON ALL OFF)

set(_SCALORA_PCH_MIN_SOURCES 5)
# The headers the project's files include most, each parsed once for its
# precompiled header instead of once per batch: with a dozen Qt headers a
# library batch still spent a second in Qt's and the standard library's
# headers. A header a target does not use costs it only the larger file
# (clang reads a precompiled header lazily). Qt Test's headers stay out:
# they read the module macros, which differ between the targets that
# share a header.
set(_SCALORA_PCH_STD <algorithm> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstring> <functional>
    <limits> <map> <memory> <mutex> <optional> <set> <string> <thread> <vector>)
set(_SCALORA_PCH_QTCORE <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QDirIterator> <QElapsedTimer>
    <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QLocale> <QMap> <QMimeData>
    <QMutex> <QObject> <QPointer> <QRegularExpression> <QSaveFile> <QSet> <QSettings> <QStandardPaths> <QString>
    <QStringList> <QTemporaryDir> <QThread> <QTimer> <QUrl> <QUuid> <QVariant>)
set(_SCALORA_PCH_QTWIDGETS <QAction> <QApplication> <QCheckBox> <QColor> <QComboBox> <QDialog> <QDialogButtonBox>
    <QFormLayout> <QFrame> <QHBoxLayout> <QIcon> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMessageBox>
    <QMouseEvent> <QPainter> <QPixmap> <QPushButton> <QScrollBar> <QStandardItemModel> <QStyleOption>
    <QToolButton> <QUndoCommand> <QVBoxLayout> <QWidget>)
set(_SCALORA_PCH_GTEST <gtest/gtest.h>)

# Every library <target> links, directly or through the interfaces of the
# libraries it links, by the names used and the aliased names. Other names
# (plain libraries, flags) come along; callers look for the ones they know.
# With COMPILE, only the libraries whose compile flags reach <target>: those a
# static library links privately ($<LINK_ONLY:...>) are left out.
function(_scalora_link_closure target out)
  set(compile_only FALSE)
  if(ARGV2 STREQUAL "COMPILE")
    set(compile_only TRUE)
  endif()
  set(seen "")
  set(queue "")
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(d ${target} LINK_LIBRARIES)
    if(d)
      list(APPEND queue ${d})
    endif()
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(compile_only AND item MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    _scalora_link_item_name("${item}" dep)
    if(dep STREQUAL "" OR dep IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${dep})
    # Imported targets (Qt) are visible only in the folder that found them:
    # their names are kept, their own links are not needed.
    if(NOT TARGET ${dep})
      continue()
    endif()
    get_target_property(aliased ${dep} ALIASED_TARGET)
    if(aliased)
      set(dep ${aliased})
      if(dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${dep})
    endif()
    get_target_property(d ${dep} INTERFACE_LINK_LIBRARIES)
    if(d)
      list(APPEND queue ${d})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(scalora_precompile_headers)
  if(NOT SCALORA_PCH)
    return()
  endif()
  _scalora_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      math(EXPR count "${count} + 1") # the generated moc compilation file
    endif()
    if(count LESS _SCALORA_PCH_MIN_SOURCES)
      continue()
    endif()
    _scalora_link_closure(${target} links)
    if(NOT links MATCHES "(^|;)Qt5::")
      continue()
    endif()
    set(headers ${_SCALORA_PCH_STD} ${_SCALORA_PCH_QTCORE})
    if("Qt5::Widgets" IN_LIST links)
      list(APPEND headers ${_SCALORA_PCH_QTWIDGETS})
    endif()
    if("GTest::gtest" IN_LIST links)
      list(APPEND headers ${_SCALORA_PCH_GTEST})
    endif()
    _scalora_link_closure(${target} compile_links COMPILE)
    _scalora_pch_signature(${target} "${compile_links}" "${headers}" base macros)
    string(MD5 key "${base}")
    list(LENGTH macros weight)
    list(APPEND _scalora_pch_targets ${target})
    set(key_${target} ${key})
    set(headers_${key} ${headers})
    set(macros_${target} ${macros})
    list(APPEND by_weight_${weight} ${target})
    if(NOT DEFINED max_weight OR weight GREATER max_weight)
      set(max_weight ${weight})
    endif()
  endforeach()
  # Targets compiled alike share one header. A header is about 140 MB, so
  # one per test program would take gigabytes of disk (and of the compiler
  # cache) for nothing. A header serves every target compiled with the
  # same options and at least the macros it was built with (see
  # _scalora_pch_signature), so the targets with the fewest macros build
  # the headers and the others reuse the first that fits.
  if(DEFINED max_weight)
    foreach(weight RANGE ${max_weight})
      foreach(target IN LISTS by_weight_${weight})
        set(key ${key_${target}})
        set(reuse "")
        foreach(owner IN LISTS owners_${key})
          set(fits TRUE)
          foreach(macro IN LISTS macros_${owner})
            if(NOT macro IN_LIST macros_${target})
              set(fits FALSE)
              break()
            endif()
          endforeach()
          if(fits)
            set(reuse ${owner})
            break()
          endif()
        endforeach()
        if(reuse)
          target_precompile_headers(${target} REUSE_FROM ${reuse})
          continue()
        endif()
        list(APPEND owners_${key} ${target})
        set(headers ${headers_${key}})
        list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
        list(TRANSFORM headers APPEND ">")
        target_precompile_headers(${target} PRIVATE ${headers})
      endforeach()
    endforeach()
  endif()
  if(SCALORA_PCH_CHECK)
    foreach(target IN LISTS _scalora_pch_targets)
      _scalora_add_include_check(${target})
    endforeach()
  endif()
endfunction()

# The one of <target>'s own C++ files (generated ones left out) whose
# includes are checked, or "" when it has none.
function(_scalora_include_check_file target out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(FILTER sources EXCLUDE REGEX "(_autogen/|\\$<)")
  list(LENGTH sources count)
  if(count EQUAL 0)
    return()
  endif()
  string(MD5 hash "${target}:${count}")
  string(SUBSTRING "${hash}" 0 6 hash)
  math(EXPR index "0x${hash} % ${count}")
  list(GET sources ${index} file)
  if(NOT IS_ABSOLUTE "${file}")
    set(file "${dir}/${file}")
  endif()
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

# <target>'s C++ files that go into its unity batches, by full path.
function(_scalora_unity_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  set(batched "")
  foreach(file IN LISTS sources)
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${dir}/${file}")
    endif()
    get_source_file_property(skip "${file}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT skip)
      list(APPEND batched "${file}")
    endif()
  endforeach()
  set(${out} ${batched} PARENT_SCOPE)
endfunction()

# Moves <file> to the front of <target>'s files, so that it opens the
# target's first unity batch.
function(_scalora_put_first target file)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(first "")
  set(rest "")
  foreach(entry IN LISTS sources)
    set(path "${entry}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${dir}/${path}")
    endif()
    if(path STREQUAL file AND first STREQUAL "")
      set(first "${entry}")
    else()
      list(APPEND rest "${entry}")
    endif()
  endforeach()
  if(NOT first STREQUAL "")
    set_property(TARGET ${target} PROPERTY SOURCES "${first}" ${rest})
  endif()
endfunction()

# Checks that file of <target> on its own: a target of its own,
# <target>_includecheck, parses it with the target's include folders,
# definitions and options (those of the libraries it links included) but
# without the precompiled header and outside any unity batch (a batch would
# hand it the includes of the files before it, which hides a missing include
# as well as the header does). It is a syntax check only (cmake/syntax-check:
# the compiler parses the file and every header it includes and generates no
# code). The file itself is compiled in the target as every other file, in
# its batch with the header, so the check costs the parse alone, not a
# second optimised compile: 5 s against 15 s for sxsettings.cpp, but about
# three quarters of the compile for a test file (built with little or no
# optimisation, a test file's compile is mostly the parse of Qt's and
# GoogleTest's headers).
function(_scalora_add_include_check target)
  _scalora_include_check_file(${target} file)
  if(NOT file)
    return()
  endif()
  set(check ${target}_includecheck)
  if(TARGET ${check})
    return()
  endif()
  # In a target without a precompiled header, a file that is compiled alone
  # (the target's only file in the batches, or one kept out of them) checks
  # itself, and so does the first file of a batch, which sees no other
  # file's includes: the checked file goes first in the target's files.
  get_target_property(pch ${target} PRECOMPILE_HEADERS)
  get_target_property(pch_from ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(NOT pch AND NOT pch_from)
    _scalora_unity_sources(${target} batched)
    if(file IN_LIST batched AND NOT batched STREQUAL file)
      _scalora_put_first(${target} "${file}")
    endif()
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  if(NOT SCALORA_PCH_CHECK STREQUAL "ALL" AND dir MATCHES "^${PROJECT_SOURCE_DIR}/tests(/|$)")
    return()
  endif()
  get_target_property(binary_dir ${target} BINARY_DIR)
  add_library(${check} OBJECT "${file}")
  set_target_properties(${check} PROPERTIES CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/syntax-check"
                                            UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
                                            SCALORA_INCLUDE_CHECK ON)
  # Targets built only on demand (the benchmarks) are checked when they are
  # built, not by every build. Their moc step would then wait for the check
  # (it waits for all the target depends on) while the check waits for it;
  # no header of the project is generated, so it need not wait.
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
  if(excluded OR dir MATCHES "^${PROJECT_SOURCE_DIR}/bench(/|$)")
    set_target_properties(${check} PROPERTIES EXCLUDE_FROM_ALL ON)
    set_target_properties(${target} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
    add_dependencies(${target} ${check})
  endif()
  # The target's include folders, definitions and options as its compile
  # sees them, those of the libraries it links included (read through the
  # target: imported libraries such as Qt's are known only in its folder).
  # Every folder is a system one here, as Qt's are for the target: the
  # check is about what a file includes; its warnings are the target's.
  target_include_directories(${check} SYSTEM PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  # The moc output a file includes (moc_<name>.cpp, <name>.moc) is made
  # for the target, into its autogen folder, before the check reads it.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    target_include_directories(${check} SYSTEM PRIVATE "${binary_dir}/${target}_autogen/include")
    add_dependencies(${check} ${target}_autogen)
  endif()
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  foreach(property POSITION_INDEPENDENT_CODE CXX_STANDARD CXX_EXTENSIONS)
    get_target_property(value ${target} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_property(TARGET ${check} PROPERTY ${property} ${value})
    endif()
  endforeach()
  # What the file's folder gives the file alone (VXProductLaunch.cpp's
  # install path): the check's target lives in the top folder, where the
  # file has none of it.
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
    get_source_file_property(value "${file}" TARGET_DIRECTORY ${target} ${property})
    if(value)
      set_property(TARGET ${check} APPEND PROPERTY ${property} ${value})
    endif()
  endforeach()
  # The sources Qt's moc makes for the target (a file may include its own
  # "name.moc" or "moc_name.cpp").
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    target_include_directories(${check} PRIVATE ${binary_dir}/${target}_autogen/include)
    add_dependencies(${check} ${target}_autogen)
  endif()
endfunction()

set(_SCALORA_QT_BRINGS_Gui Core)
set(_SCALORA_QT_BRINGS_Widgets Gui Core)
set(_SCALORA_QT_BRINGS_PrintSupport Widgets Gui Core)
foreach(module Concurrent DBus Network Script Test Sql Xml Svg)
  set(_SCALORA_QT_BRINGS_${module} Core)
endforeach()

# What decides whether a precompiled header built for one target is valid for
# another. <base>: the headers, the kind of code (executable or library),
# and every option the compiler is given, the target's own and those its
# linked libraries pass on; these must be the same. <macros>: the macros it
# is given (and the imported libraries it links, which pass on their own);
# GCC and clang take a header for a file compiled with all the macros the
# header was built with and more, as long as no header in it reads the
# others, which
# holds for those that differ between the project's targets: Qt's module
# markers (QT_<MODULE>_LIB, which only QtTest's headers read), its test
# folder (QT_TESTCASE_BUILDDIR), the project's own (SCALORA_...: the paths
# of programs and fixtures a test is given) and the include folders of the
# system libraries. A mismatch would fail loudly (GCC: -Winvalid-pch under
# -Werror; clang refuses the header), never miscompile, so a reuse is never
# silent.
function(_scalora_pch_signature target links headers base_out macros_out)
  get_target_property(type ${target} TYPE)
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  set(parts "${headers}|${type}|${pic}")
  foreach(property COMPILE_OPTIONS COMPILE_FEATURES CXX_STANDARD CXX_EXTENSIONS)
    get_target_property(value ${target} ${property})
    string(APPEND parts "|${property}=${value}")
  endforeach()
  get_target_property(macros ${target} COMPILE_DEFINITIONS)
  if(NOT macros)
    set(macros "")
  endif()
  set(inherited "")
  foreach(dep IN LISTS links)
    if(TARGET ${dep})
      foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES INTERFACE_POSITION_INDEPENDENT_CODE)
        get_target_property(value ${dep} ${property})
        if(value)
          string(REPLACE ";" "," value "${value}")
          list(APPEND inherited "${property}=${value}")
        endif()
      endforeach()
      get_target_property(value ${dep} INTERFACE_COMPILE_DEFINITIONS)
      if(value)
        list(APPEND macros ${value})
      endif()
    endif()
  endforeach()
  # Imported targets (Qt's, Qt Keychain's, the system libraries) are not
  # visible here: their names stand for their flags; a Qt module's for its
  # macro (QT_<MODULE>_LIB) and those of the modules it brings along.
  foreach(dep IN LISTS links)
    if(dep MATCHES "^Qt5::(.+)$")
      foreach(module IN ITEMS ${CMAKE_MATCH_1} ${_SCALORA_QT_BRINGS_${CMAKE_MATCH_1}})
        list(APPEND macros "Qt5::${module}")
      endforeach()
    elseif(dep MATCHES "::" AND NOT TARGET ${dep})
      list(APPEND macros "${dep}")
    endif()
  endforeach()
  # The same libraries reached in another order pass on the same flags.
  list(REMOVE_DUPLICATES inherited)
  list(SORT inherited)
  list(REMOVE_DUPLICATES macros)
  set(${base_out} "${parts}|${inherited}" PARENT_SCOPE)
  set(${macros_out} "${macros}" PARENT_SCOPE)
endfunction()

#
# Unity builds: each of the project's own targets compiles its C++ files in
# batches of SCALORA_UNITY_BATCH_SIZE, one compiler run per batch, so the
# headers a batch's files share are parsed and their inline code optimised
# once per batch instead of once per file. Files of one target therefore
# share one translation unit: helpers in anonymous namespaces carry names of
# their own or come from the library's shared helpers, and no file leaks a
# macro or a using-directive into the next. The checked file of each target
# (see above) is compiled in the batches too, and its check parses it
# outside them, so a file that leans on a neighbour's includes still fails
# the build; in a target without a precompiled header, the checked file
# opens the first batch (or is compiled alone) and so checks itself, with no
# check target. A build with SCALORA_UNITY=OFF and SCALORA_PCH=OFF checks
# every file. C files are left alone.
option(SCALORA_UNITY "Compile each target's C++ files in batches (unity build)" OFF)
set(SCALORA_UNITY_BATCH_SIZE 8 CACHE STRING "C++ files per unity batch")

function(scalora_unity_builds)
  if(NOT SCALORA_UNITY)
    return()
  endif()
  _scalora_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    # The include checks parse their file alone.
    get_target_property(include_check ${target} SCALORA_INCLUDE_CHECK)
    if(imported OR include_check)
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SCALORA_UNITY_BATCH_SIZE})
    # GCC takes a batch's later files for headers, and warns when a class
    # there derives from one of the file's own (anonymous-namespace) classes,
    # as every test fixture's tests do; the ordinary build keeps the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
    # Targets without a precompiled header get their checked file too: in a
    # batch, a file leans on its neighbours' includes as it would on the
    # header.
    if(SCALORA_PCH_CHECK)
      _scalora_add_include_check(${target})
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    foreach(file IN LISTS sources)
      if(NOT IS_ABSOLUTE "${file}")
        set(file "${dir}/${file}")
      endif()
      set_source_files_properties("${file}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endforeach()
endfunction()
