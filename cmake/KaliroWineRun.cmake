# The steps of the wine fixture (cmake -P, MODE boot, run or stop; see KaliroWine.cmake).
# Every wine process writes to a log file, never to the test's own output: the wine
# server and the processes it keeps would otherwise hold that output open after the
# test has ended.
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
# No .NET or HTML engine downloads: the prefix must boot offline and quickly.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
file(MAKE_DIRECTORY ${LOG_DIR})

# Runs a command in `directory` with its output in `log`.out and .err, then shows that
# output; fails the test when the command fails.
function(run_logged log directory)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${directory} RESULT_VARIABLE result
                  OUTPUT_FILE ${log}.out ERROR_FILE ${log}.err TIMEOUT 150)
  file(READ ${log}.out out)
  file(READ ${log}.err err)
  message("${out}${err}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${result}")
  endif()
endfunction()

if(MODE STREQUAL "boot")
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
  file(MAKE_DIRECTORY ${PREFIX})
  # The server for the prefix's first boot; it ends on its own a minute after its last
  # program if the cleanup never runs. Each test starts a fresh one (below).
  run_logged(${LOG_DIR}/wineserver ${LOG_DIR} ${WINESERVER} -p60)
  # The prefix of an earlier run is reused; wine updates it itself after an upgrade.
  if(NOT EXISTS ${PREFIX}/system.reg)
    string(TIMESTAMP start %s)
    run_logged(${LOG_DIR}/wineboot ${LOG_DIR} ${WINE} wineboot -i)
    string(TIMESTAMP end %s)
    math(EXPR took "${end} - ${start}")
    message("wineboot -i took ${took} s")
  endif()
elseif(MODE STREQUAL "run")
  # The desktop an earlier test's programs opened stays with the running server, bound
  # to that test's display (or to none); a fresh server gives this test its own.
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
  set(command ${WINE} ${PROGRAM} ${ARGUMENTS})
  if(DISPLAY_NEEDED)
    # Large enough for the main window at 144 dots per inch. The search for a free
    # display starts at a random number: runs started together would otherwise all try
    # 99 first, and one could end up on another's server.
    string(RANDOM LENGTH 3 ALPHABET 123456789 display)
    set(command ${XVFB_RUN} -a -n ${display} -s "-screen 0 2560x1600x24" ${command})
  endif()
  get_filename_component(directory ${PROGRAM} DIRECTORY)
  run_logged(${LOG_DIR}/${NAME} ${directory} ${command})
elseif(MODE STREQUAL "stop")
  execute_process(COMMAND ${WINESERVER} -k RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  message("wine server of ${PREFIX} stopped (${result})")
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
