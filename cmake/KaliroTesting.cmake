# kaliro_add_test(<name> [RUN_SERIAL] [PROCESS_PER_TEST] SOURCES <files...> LIBS <targets...>)
# One executable per subsystem, linked against the shared test main, which creates
# a QApplication on the offscreen platform. The executable is one test that runs all
# its cases in one process: starting and ending a sanitized process costs about 0.8 s
# of CPU, which one process per case paid some 700 times, more than the cases
# themselves. PROCESS_PER_TEST registers each case as a test of its own, run in its
# own process, for programs whose cases set state that can be set once a process;
# discovery then runs before the tests, never at build time, so no sanitized binary
# runs during the build. RUN_SERIAL keeps the executable's tests from running beside
# any other test (for machine-wide resources).
function(kaliro_add_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL;PROCESS_PER_TEST" "" "SOURCES;LIBS" ${ARGN})
  set(serial "")
  if(ARG_RUN_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  kaliro_project_warnings(${name})
  target_link_libraries(${name} PRIVATE kaliro_test_main GTest::gmock ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The shared test main selects the offscreen platform itself.
  set(environment "KALIRO_BIN_DIR=${KALIRO_BIN_DIR}")
  if(ARG_PROCESS_PER_TEST)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      # One variable only: discovery splits a list value into separate properties.
      PROPERTIES ENVIRONMENT "${environment}" ${serial})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" ${serial})
  endif()
endfunction()
