# Included by CTest (a test include file of corvane_test): makes one test of
# each test suite of a GoogleTest binary, run in a process of its own with
# its cases in order. The suites are listed by the binary itself, again only
# when it is newer than the list. Set before including: CORVANE_SUITE_BINARY,
# CORVANE_SUITE_PREFIX (the binary's name, the first part of each test's
# name) and CORVANE_SUITE_DIR (the working folder).
set(_list "${CORVANE_SUITE_BINARY}.suites")
if(NOT EXISTS "${_list}" OR "${CORVANE_SUITE_BINARY}" IS_NEWER_THAN "${_list}")
  execute_process(COMMAND "${CORVANE_SUITE_BINARY}" --gtest_list_tests
                  WORKING_DIRECTORY "${CORVANE_SUITE_DIR}"
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 300)
  if(NOT _rc EQUAL 0)
    # A binary that cannot list its tests fails as a test of its own, with
    # the same command, so the run shows why.
    add_test("${CORVANE_SUITE_PREFIX}:list" "${CORVANE_SUITE_BINARY}" --gtest_list_tests)
    set_tests_properties("${CORVANE_SUITE_PREFIX}:list" PROPERTIES WORKING_DIRECTORY "${CORVANE_SUITE_DIR}")
    return()
  endif()
  set(_suites "")
  string(REPLACE ";" "," _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  foreach(_line IN LISTS _lines)
    # A suite's line starts at the margin and ends its name with a dot; its
    # cases follow indented. Suites whose name starts DISABLED_ do not run.
    if(_line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      set(_suite "${CMAKE_MATCH_1}")
      if(NOT _suite MATCHES "^DISABLED_")
        string(APPEND _suites "${_suite}\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${_list}" "${_suites}")
endif()
file(STRINGS "${_list}" _suites)
foreach(_suite IN LISTS _suites)
  set(_test "${CORVANE_SUITE_PREFIX}:${_suite}")
  add_test("${_test}" "${CORVANE_SUITE_BINARY}" "--gtest_filter=${_suite}.*")
  # The leak check runs where scripts/test runs each binary as a whole.
  set_tests_properties("${_test}" PROPERTIES WORKING_DIRECTORY "${CORVANE_SUITE_DIR}"
                       ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
endforeach()
