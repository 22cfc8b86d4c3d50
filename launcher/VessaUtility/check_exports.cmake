# SPDX-License-Identifier: MIT
# Fails unless LIBRARY defines exactly the two entry points as exported functions.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot list the symbols of ${LIBRARY}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ [TtWw] [^\n]+" functions "${symbols}")
set(names "")
foreach(line ${functions})
  string(REGEX REPLACE "^[0-9a-fA-F]+ [TtWw] " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL "CreateProfileFromTContractDbf;ShowProfileScreenEx")
  message(FATAL_ERROR "exported functions: ${names}")
endif()
