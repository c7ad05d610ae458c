# Runs the sample bank generator twice and fails unless both runs wrote the same bytes: the
# bank is rebuilt on every clean build, so any unseeded randomness or dependence on the clock
# would change the instrument's sound from one build to the next.
#   cmake -DNODE=<node> -DGENERATOR=<generate.mjs> -DWORK_DIR=<directory> -P <this file>
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(run first second)
  execute_process(COMMAND ${NODE} ${GENERATOR} ${WORK_DIR}/${run}.cpp RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the generator failed on its ${run} run (${status})")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/first.cpp ${WORK_DIR}/second.cpp
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "two runs of the generator wrote different output")
endif()
