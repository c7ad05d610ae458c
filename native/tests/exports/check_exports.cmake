# Checks that a built Korvane.clap exports clap_entry and nothing else, and, for the Windows
# DLL, that it needs no MinGW runtime DLL beside it.
#   cmake -DTOOL=<nm or objdump> -DKIND=<elf or pe> -DMODULE=<file> -P check_exports.cmake

if(KIND STREQUAL "elf")
  execute_process(COMMAND ${TOOL} -D --defined-only ${MODULE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed on ${MODULE}")
  endif()
  # "<address> <type> <name>" lines.
  string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] [^\n]+" entries "${listing}")
  set(exports "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "" name "${entry}")
    list(APPEND exports "${name}")
  endforeach()
elseif(KIND STREQUAL "pe")
  execute_process(COMMAND ${TOOL} -p ${MODULE}
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed on ${MODULE}")
  endif()
  # The export name table follows its heading as "[   0] name" lines.
  string(FIND "${listing}" "[Ordinal/Name Pointer] Table" table)
  set(exports "")
  if(NOT table EQUAL -1)
    string(SUBSTRING "${listing}" ${table} -1 tail)
    string(REGEX MATCHALL "\n[\t ]*\\[ *[0-9]+\\] [^\n]+" entries "${tail}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\n[\t ]*\\[ *[0-9]+\\] " "" name "${entry}")
      list(APPEND exports "${name}")
    endforeach()
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${listing}")
  foreach(import IN LISTS imports)
    if(import MATCHES "libstdc\\+\\+|libgcc|libwinpthread")
      message(FATAL_ERROR "${MODULE} needs a MinGW runtime DLL: ${import}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "KIND must be elf or pe")
endif()

if(NOT exports STREQUAL "clap_entry")
  message(FATAL_ERROR "${MODULE} must export clap_entry only; it exports: ${exports}")
endif()
message(STATUS "${MODULE} exports clap_entry only")
