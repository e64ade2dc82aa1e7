# kaliro_add_test(<name> [RUN_SERIAL] SOURCES <files...> LIBS <targets...>)
# One executable per subsystem, linked against the shared test main, which creates
# a QApplication on the offscreen platform. Discovery runs before the tests, never at
# build time, so no sanitized binary runs during the build. RUN_SERIAL keeps the
# executable's tests from running beside any other test (for machine-wide resources).
function(kaliro_add_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "" "SOURCES;LIBS" ${ARGN})
  set(serial "")
  if(ARG_RUN_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  # kaliro_precompile_headers() gives every test program the test header.
  set_property(GLOBAL APPEND PROPERTY KALIRO_TEST_PROGRAMS ${name})
  kaliro_project_warnings(${name})
  target_link_libraries(${name} PRIVATE kaliro_test_main GTest::gmock ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    # One variable only: discovery splits a list value into separate properties. The
    # shared test main selects the offscreen platform itself.
    PROPERTIES ENVIRONMENT "KALIRO_BIN_DIR=${KALIRO_BIN_DIR}" ${serial})
endfunction()
