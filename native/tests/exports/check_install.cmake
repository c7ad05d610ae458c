# Installs the build into a scratch prefix and checks that Korvane.clap lands in its .clap
# folder, byte for byte the built module, with the faceplate's program beside it.
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<scratch> -DMODULE=<built Korvane.clap> -P check_install.cmake

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(installed ${PREFIX}/.clap/Korvane.clap)
if(NOT EXISTS ${installed})
  message(FATAL_ERROR "nothing at ${installed}")
endif()
file(SHA256 ${installed} installed_hash)
file(SHA256 ${MODULE} built_hash)
if(NOT installed_hash STREQUAL built_hash)
  message(FATAL_ERROR "${installed} differs from ${MODULE}")
endif()
if(NOT EXISTS ${PREFIX}/.clap/korvane-faceplate)
  message(FATAL_ERROR "no korvane-faceplate beside ${installed}")
endif()
file(REMOVE_RECURSE ${PREFIX})
