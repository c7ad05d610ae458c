# Korvane.exe under Wine, started as a user starts it: the device listing, a first run that
# makes the settings folder and both state files, and a run with state persistence off that
# leaves the last session's file alone.
#   cmake -DRUN=<wine-run.sh> -DEXE=<Korvane.exe> -DPREFIX=<wine prefix> -P korvane_exe_check.cmake

function(run_korvane status_var output_var)
  execute_process(COMMAND ${RUN} ${EXE} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_QUIET TIMEOUT 300)
  set(${status_var} "${status}" PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

macro(fail message)
  message(FATAL_ERROR "${message}")
endmacro()

# The wine-run.sh wrapper makes the prefix on first use.
run_korvane(status output --list-audio-devices)
file(GLOB users LIST_DIRECTORIES true "${PREFIX}/drive_c/users/*")
list(FILTER users EXCLUDE REGEX "/Public$")
list(GET users 0 user)
set(folder "${user}/AppData/Local/rigwell-standalone/co.tessaline.korvane")
file(REMOVE_RECURSE "${user}/AppData/Local/rigwell-standalone")

run_korvane(status output "some file.rigwell" --list-audio-devices)
if(NOT status EQUAL 0)
  fail("the listing ends with status ${status}")
endif()
if(EXISTS "${user}/AppData/Local/rigwell-standalone")
  fail("the listing touched the settings folder")
endif()

run_korvane(status output)
if(NOT status EQUAL 0)
  fail("a first run ends with status ${status}")
endif()
foreach(name defaults.rigwell settings.rigwell)
  if(NOT EXISTS "${folder}/${name}")
    fail("a first run wrote no ${name}")
  endif()
  file(READ "${folder}/${name}" state)
  if(NOT state MATCHES "^Korvane ")
    fail("${name} is not Korvane's state: ${state}")
  endif()
endforeach()

file(WRITE "${folder}/standalone-settings.conf" "pluginStatePersistence=none\n")
file(WRITE "${folder}/settings.rigwell" "Korvane 0.8.4\ncutoff 500\n")
run_korvane(status output)
if(NOT status EQUAL 0)
  fail("a run with persistence none ends with status ${status}")
endif()
file(READ "${folder}/settings.rigwell" state)
if(NOT state STREQUAL "Korvane 0.8.4\ncutoff 500\n")
  fail("settings.rigwell was rewritten: ${state}")
endif()
message(STATUS "Korvane.exe lists, runs and keeps its files")
