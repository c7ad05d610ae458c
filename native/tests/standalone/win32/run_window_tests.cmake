# Runs the window tests in their prefix at a display scale: Wine's screen DPI set first, and
# Wine drawing the windows' frames itself (the test display has no window manager), so that
# the screenshots show what Windows shows.
#   cmake -DRUN=<wine-run.sh> -DEXE=<program_window_tests.exe> -DDPI=<96|144> [-DFILTER=<gtest filter>]
#         -P run_window_tests.cmake

# Each step with a display of its own (KORVANE_WINE_XVFB): its Wine processes end with it, so
# that the tests start on a fresh Wine that reads the settings.
foreach(setting
    "HKCU\\Control Panel\\Desktop;LogPixels;REG_DWORD;${DPI}"
    "HKCU\\Software\\Wine\\X11 Driver;Decorated;REG_SZ;N")
  list(GET setting 0 key)
  list(GET setting 1 name)
  list(GET setting 2 type)
  list(GET setting 3 value)
  execute_process(COMMAND ${RUN} reg add "${key}" /v ${name} /t ${type} /d ${value} /f
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not set ${name} in the prefix: ${status}")
  endif()
endforeach()

set(arguments)
if(FILTER)
  set(arguments "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND ${RUN} ${EXE} ${arguments} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the window tests at ${DPI} DPI failed: ${status}")
endif()
