# korvane_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
#
# One GoogleTest program. Natively each test case becomes a CTest test; in the cross build the
# program is one CTest test run under Wine (CMAKE_CROSSCOMPILING_EMULATOR), which saves a Wine
# start per case.
include(GoogleTest)

function(korvane_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gmock gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
  endif()
endfunction()
