# Runs the Windows test programs under wine, in a private prefix inside the build tree.
#   kaliro_add_wine_test(<name> [DISPLAY] COMMAND <program.exe> [args...])
# One fixture boots the prefix and starts its wine server before the first such test;
# its cleanup stops that server, so nothing of wine outlives the test run. DISPLAY runs
# the program under xvfb-run, since wine creates no window without an X display.
include_guard(GLOBAL)

find_program(KALIRO_WINE wine64 HINTS /usr/lib/wine REQUIRED)
find_program(KALIRO_WINESERVER wineserver HINTS /usr/lib/wine REQUIRED)
find_program(KALIRO_XVFB_RUN xvfb-run REQUIRED)
# Global, since the file is included once but its function is called from any directory.
set(KALIRO_WINE_RUNNER ${CMAKE_CURRENT_LIST_DIR}/KaliroWineRun.cmake CACHE INTERNAL "")
set(KALIRO_WINE_ARGS -DWINE=${KALIRO_WINE} -DWINESERVER=${KALIRO_WINESERVER} -DXVFB_RUN=${KALIRO_XVFB_RUN}
    -DPREFIX=${CMAKE_BINARY_DIR}/wine/prefix -DLOG_DIR=${CMAKE_BINARY_DIR}/wine CACHE INTERNAL "")

add_test(NAME WinePrefix.Boot COMMAND ${CMAKE_COMMAND} -DMODE=boot ${KALIRO_WINE_ARGS} -P ${KALIRO_WINE_RUNNER})
set_tests_properties(WinePrefix.Boot PROPERTIES FIXTURES_SETUP wine TIMEOUT 180)
add_test(NAME WinePrefix.Stop COMMAND ${CMAKE_COMMAND} -DMODE=stop ${KALIRO_WINE_ARGS} -P ${KALIRO_WINE_RUNNER})
set_tests_properties(WinePrefix.Stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

function(kaliro_add_wine_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "COMMAND" ${ARGN})
  list(POP_FRONT ARG_COMMAND program)
  string(REPLACE ";" "\\;" arguments "${ARG_COMMAND}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DMODE=run ${KALIRO_WINE_ARGS} -DDISPLAY_NEEDED=${ARG_DISPLAY} -DNAME=${name}
            -DPROGRAM=${program} "-DARGUMENTS=${arguments}" -P ${KALIRO_WINE_RUNNER})
  # One at a time: programs of one prefix share its desktop, which keeps the screen of
  # the first program that opened it (none, for a program run without a display).
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_prefix TIMEOUT 180)
endfunction()
