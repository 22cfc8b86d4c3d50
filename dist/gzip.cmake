# SPDX-License-Identifier: MIT
# cmake -DGZIP=... -DINPUT=... -DOUTPUT=... -P gzip.cmake: OUTPUT is INPUT
# compressed as Debian wants its man pages and changelogs, gzip -9n (no name
# or time stored, so the same input gives the same bytes).
execute_process(COMMAND "${GZIP}" -9nc "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
