# Fails when the voice's wide copy defines code outside its own namespace, or code that runs
# when the module loads. Code outside the namespace (an inline function of a shared header, say)
# would exist in the baseline objects under the same name, and the linker keeps one of the two:
# the baseline path could then run instructions that its processor lacks; so could a static
# initializer, which runs on every processor. Data (type descriptions, tables) is the same in
# both and may be shared.
#   cmake -DNM=<nm> -DNAMESPACE=<namespace> -DOBJECTS=<object;...> -P <this file>
string(LENGTH "${NAMESPACE}" length)
set(mangled "${length}${NAMESPACE}")
set(strays "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${NM} --defined-only ${object}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # "<address> <type> <name>": T and W are code (W: inline or template code), i an ifunc;
    # the compiler names a translation unit's static initializer _GLOBAL__sub_I_.
    if(line MATCHES "^[0-9a-fA-F]+ [tT] (_GLOBAL__sub_I_.*)$")
      list(APPEND strays "${CMAKE_MATCH_1} (runs at load)")
    elseif(line MATCHES "^[0-9a-fA-F]+ ([TWi]) (.+)$")
      string(FIND "${CMAKE_MATCH_2}" "${mangled}" found)
      if(found EQUAL -1)
        list(APPEND strays "${CMAKE_MATCH_2}")
      endif()
    endif()
  endforeach()
endforeach()
list(LENGTH OBJECTS count)
if(count EQUAL 0)
  message(FATAL_ERROR "no objects to check")
endif()
if(strays)
  list(JOIN strays "\n  " text)
  message(FATAL_ERROR "code outside namespace ${NAMESPACE}:\n  ${text}")
endif()
