# Helpers shared by every folder of the tree.

# corvane_host_library(name SOURCES ... [DEPS ...] [INTERNAL_DEPS ...])
# A stand-in platform library: shared, like the platform's own DLLs, so that
# cvhost, every plug-in and every test share one copy of the host's state.
# include/<area>/ is the platform's public API, what module code may use.
# internal/<area>/ holds what only the stand-in has (sessions, path mapping,
# test resets); it is reached through the interface target <name>_internal,
# which only host libraries, cvhost and tests link, so a module that includes
# an internal header fails to build. INTERNAL_DEPS are the internal targets of
# other areas this library uses in its sources.
function(corvane_host_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;INTERNAL_DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  # Installed beside cvhost and the modules, which find it through $ORIGIN.
  install(TARGETS ${name} LIBRARY DESTINATION bin)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_INTERNAL_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_INTERNAL_DEPS})
  endif()
  add_library(${name}_internal INTERFACE)
  target_include_directories(${name}_internal INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  target_link_libraries(${name}_internal INTERFACE ${name} ${ARG_INTERNAL_DEPS})
endfunction()

# corvane_plugin(name [SUITE] SOURCES ... [DEPS ...])
# A plug-in module that cvhost loads with dlopen; it exports acrxEntryPoint.
# It is installed beside cvhost. A module of the suite says SUITE: it is
# listed in the build's corvane-modules.txt, which scripts/run loads; the
# stand-in host's own plug-ins (acblock) are loaded only when asked.
function(corvane_plugin name)
  cmake_parse_arguments(ARG "SUITE" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION bin)
  if(ARG_SUITE)
    set_property(GLOBAL APPEND PROPERTY CORVANE_SUITE_MODULES ${name})
  endif()
endfunction()

# corvane_test_plugin(name SOURCES ... [DEPS ...] [INCLUDES ...] [DEFINITIONS ...])
# A small plug-in that the tests load into cvhost or beside a module. Built
# only with the tests (CORVANE_TESTS), never installed or listed.
function(corvane_test_plugin name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;INCLUDES;DEFINITIONS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
endfunction()

# corvane_resources(target SCRIPT.rc [HEADERS ...] [FILES ...])
# A module's resource script, as the platform's resource compiler takes it:
# the stand-in's compiler (tools/cvrc) checks it at build time and makes a
# source that registers its dialogs, strings and menus with the module.
# FILES are the bitmaps and icons that its BITMAP and ICON statements name.
function(corvane_resources target script)
  cmake_parse_arguments(ARG "" "" "HEADERS;FILES" ${ARGN})
  get_filename_component(stem ${script} NAME_WE)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}_rc.cpp)
  set(headers)
  foreach(h IN LISTS ARG_HEADERS ARG_FILES)
    list(APPEND headers ${CMAKE_CURRENT_SOURCE_DIR}/${h})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND $<TARGET_FILE:cvrc> ${source} ${out}
    DEPENDS cvrc ${source} ${headers}
    COMMENT "Compiling the resources of ${script}")
  target_sources(${target} PRIVATE ${out})
endfunction()

# corvane_write_module_list()
# Writes <build>/corvane-modules.txt: the name of every plug-in module of the
# suite, one a line, in the order they were added.
function(corvane_write_module_list)
  get_property(modules GLOBAL PROPERTY CORVANE_SUITE_MODULES)
  set(lines)
  foreach(module IN LISTS modules)
    string(APPEND lines "${module}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/corvane-modules.txt "${lines}")
endfunction()

# The CTest script that makes a test of each suite of a test binary.
set(CORVANE_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CorvaneSuiteTests.cmake)

# corvane_test(name SOURCES ... [DEPS ...] [INCLUDES ...] [DEFINITIONS ...] [NEEDS ...])
# One GoogleTest binary; each of its test suites becomes a CTest test. Every binary
# links the test-support library (tests/support: temporary roots, resets of
# process-wide state, main()) and sees the internal headers of each host
# library it names in DEPS. INCLUDES are private include folders (a module's
# sources, fixtures), NEEDS the programs and plug-ins the tests run or load,
# built before the binary. Everything about a test binary is said here, so
# that a build without tests (CORVANE_TESTS off) has nothing left to name.
# The binary is listed in the build's corvane-test-binaries.txt, from which
# scripts/test runs each binary once more as a whole.
function(corvane_test name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;INCLUDES;DEFINITIONS;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(internal_deps)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^host_[a-z]+$")
      list(APPEND internal_deps ${dep}_internal)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${internal_deps} corvane_test_support
                        GTest::gtest GTest::gmock)
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  # Test files are many and small and each parses the test framework's
  # headers: compiled in batches and with those headers precompiled they
  # build in about half the time.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  # A batch includes the test files, so GCC takes fixtures in unnamed
  # namespaces for types of a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # The test framework's and the standard headers, compiled once for every
  # test binary.
  if(NOT TARGET corvane_test_pch)
    set(pch_source ${CMAKE_BINARY_DIR}/corvane-test-pch.cpp)
    file(WRITE ${pch_source} "// The headers of every test binary, precompiled.\n")
    add_library(corvane_test_pch OBJECT ${pch_source})
    set_target_properties(corvane_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(corvane_test_pch PRIVATE -fPIE)
    target_link_libraries(corvane_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(corvane_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${CORVANE_STD_PCH})
  endif()
  target_precompile_headers(${name} REUSE_FROM corvane_test_pch)
  # Each test suite becomes a CTest test, run in a process of its own (a
  # process per case spent most of its time starting); it skips the leak
  # check at its exit: scripts/test checks for leaks when it runs each test
  # binary as a whole, over every case at once.
  set(suite_file "${CMAKE_CURRENT_BINARY_DIR}/${name}-suites.cmake")
  file(GENERATE OUTPUT "${suite_file}"
       CONTENT "set(CORVANE_SUITE_BINARY \"$<TARGET_FILE:${name}>\")
set(CORVANE_SUITE_PREFIX \"${name}\")
set(CORVANE_SUITE_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
include(\"${CORVANE_SUITE_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suite_file}")
  set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_BINARIES ${name})
endfunction()

# corvane_write_test_list()
# Writes <build>/corvane-test-binaries.txt: the path of every test binary of
# corvane_test, one a line. Called once, after every folder is added.
function(corvane_write_test_list)
  get_property(binaries GLOBAL PROPERTY CORVANE_TEST_BINARIES)
  set(lines)
  foreach(binary IN LISTS binaries)
    string(APPEND lines "$<TARGET_FILE:${binary}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/corvane-test-binaries.txt CONTENT "${lines}")
endfunction()

# The standard headers that nearly every source of the tree parses through the
# host's headers (about nine tenths of a unit's lines). Precompiled once per
# target, they take about two fifths off the compile time of the tree.
set(CORVANE_STD_PCH <algorithm> <array> <cmath> <cstdint> <cstdio> <cstring> <functional> <map> <memory>
    <optional> <set> <span> <string> <string_view> <unordered_map> <unordered_set> <utility> <vector>)

# corvane_precompile_std_headers()
# Gives every C++ target of the tree with at least four sources the standard
# headers precompiled, compiled once for the tree (test binaries share theirs,
# made by corvane_test, which holds their test framework's headers too),
# and compiles the sources of every shared library, plug-in, object library and
# program in batches (see CORVANE_UNITY_BATCH). Called once, after every folder is added.
function(corvane_precompile_std_headers)
  set(all_targets)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all_targets ${targets})
  endwhile()
  corvane_static_libraries_in_modules(in_modules ${all_targets})
  # The standard headers are compiled once for the tree, in two forms: for
  # libraries and plug-ins (position-independent code) and for programs
  # (position-independent executables); each target with flags of its own
  # (test binaries with their framework's headers, fuzz targets) compiles its
  # own. A compile of these headers costs as much as a batch of sources.
  set(pch_source ${CMAKE_BINARY_DIR}/corvane-std-pch.cpp)
  file(WRITE ${pch_source} "// The standard headers of the tree, precompiled.\n")
  add_library(corvane_std_pch_pic OBJECT ${pch_source})
  set_target_properties(corvane_std_pch_pic PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(corvane_std_pch_pie OBJECT ${pch_source})
  set_target_properties(corvane_std_pch_pie PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(corvane_std_pch_pie PRIVATE -fPIE)
  foreach(pch IN ITEMS corvane_std_pch_pic corvane_std_pch_pie)
    target_precompile_headers(${pch} PRIVATE ${CORVANE_STD_PCH})
  endforeach()
  # The options every target starts with (those of the top folder).
  get_target_property(tree_options corvane_std_pch_pic COMPILE_OPTIONS)
  foreach(target IN LISTS all_targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH sources count)
    if(count GREATER_EQUAL 4)
      get_target_property(own_headers ${target} PRECOMPILE_HEADERS)
      get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
      get_target_property(own_options ${target} COMPILE_OPTIONS)
      if(reused)
        # A test binary: its headers are those of every test binary.
      elseif(own_headers OR NOT "${own_options}" STREQUAL "${tree_options}")
        target_precompile_headers(${target} PRIVATE ${CORVANE_STD_PCH})
      elseif(type STREQUAL "EXECUTABLE")
        target_precompile_headers(${target} REUSE_FROM corvane_std_pch_pie)
      else()
        target_precompile_headers(${target} REUSE_FROM corvane_std_pch_pic)
      endif()
    endif()
    # A static library's objects are its archive's members, and a module
    # links only the members it uses: batched, a module that uses one file
    # would take its whole batch, and two modules would each carry state of
    # files (globals, singletons) that only one of them had before. Static
    # libraries that one module at most links are batched.
    if(NOT type STREQUAL "STATIC_LIBRARY" OR NOT target IN_LIST in_modules)
      corvane_batch_sources(${target} ${count})
    endif()
  endforeach()
endfunction()

# corvane_static_libraries_in_modules(out target...)
# The static libraries that two or more shared libraries or plug-ins of the
# targets link, directly or through other libraries.
function(corvane_static_libraries_in_modules out)
  set(result)
  set(once)
  foreach(module IN LISTS ARGN)
    get_target_property(type ${module} TYPE)
    if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    get_target_property(queue ${module} LINK_LIBRARIES)
    if(NOT queue)
      continue()
    endif()
    set(seen)
    while(queue)
      list(POP_FRONT queue item)
      # $<LINK_ONLY:lib> as a static library's interface names its own links.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(NOT TARGET ${item} OR item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${item})
      get_target_property(aliased ${item} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
        continue()
      endif()
      get_target_property(type ${item} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        if(item IN_LIST once)
          list(APPEND result ${item})
        else()
          list(APPEND once ${item})
        endif()
      endif()
      if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
        get_target_property(links ${item} LINK_LIBRARIES)
        if(links)
          list(APPEND queue ${links})
        endif()
      endif()
      if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY)$")
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
        if(links)
          list(APPEND queue ${links})
        endif()
      endif()
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Sources of a library or program compiled together in one unit. A unit
# spends about two thirds of its time parsing the host's and the standard
# headers and instantiating the same templates; a batch does that once for
# all its files. 16 builds host_db a third faster than 8 but makes long
# units and rebuilds 16 files for one change (docs/architecture.md).
if(NOT DEFINED CORVANE_UNITY_BATCH)
  set(CORVANE_UNITY_BATCH 8)
endif()

# corvane_batch_sources(target source-count)
# Turns on batches for a target with two sources or more, unless the target
# chose its own (the test binaries do). Static libraries are left alone (see
# corvane_precompile_std_headers). A file that cannot share a unit says
# so with SKIP_UNITY_BUILD_INCLUSION where its folder lists it.
function(corvane_batch_sources target count)
  if(count LESS 2)
    return()
  endif()
  get_target_property(unity ${target} UNITY_BUILD)
  if(unity)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CORVANE_UNITY_BATCH})
  # In a batch GCC sees the sources as headers of the unit and warns of
  # types in unnamed namespaces used by types of a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
