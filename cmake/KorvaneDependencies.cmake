# Third-party pieces, the same in both builds wherever possible.

# GoogleTest from the Debian source package, built by each build with its own compiler.
set(KORVANE_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KORVANE_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
foreach(gtest_target gtest gtest_main gmock gmock_main)
  if(TARGET ${gtest_target})
    # Third-party code: keep our warning flags from turning its warnings into noise.
    target_compile_options(${gtest_target} PRIVATE -w)
  endif()
endforeach()

# Header-only libraries from /usr/include. The cross build must not see all of /usr/include,
# so it gets a directory holding links to just these two.
set(KORVANE_HEADER_LINKS ${CMAKE_BINARY_DIR}/_deps/header-links)
file(MAKE_DIRECTORY ${KORVANE_HEADER_LINKS})
foreach(header_dir fmt nlohmann)
  if(NOT EXISTS ${KORVANE_HEADER_LINKS}/${header_dir})
    file(CREATE_LINK /usr/include/${header_dir} ${KORVANE_HEADER_LINKS}/${header_dir} SYMBOLIC)
  endif()
endforeach()
add_library(korvane_third_party_headers INTERFACE)
target_include_directories(korvane_third_party_headers SYSTEM INTERFACE ${KORVANE_HEADER_LINKS})
target_compile_definitions(korvane_third_party_headers INTERFACE FMT_HEADER_ONLY)

if(NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark REQUIRED)
  find_package(PkgConfig REQUIRED)
endif()
