# Runs an example program and fails unless it succeeds and prints the text of a file.
# Usage: cmake -DPROGRAM=PROGRAM -DEXPECTED_FILE=FILE -P compare_with_file.cmake
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${status}): ${errors}")
endif()
file(READ "${EXPECTED_FILE}" expected)
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${PROGRAM} printed\n${output}\n${EXPECTED_FILE} holds\n${expected}")
endif()
string(REGEX MATCHALL "\n" lines "${output}")
list(LENGTH lines count)
message(STATUS "${PROGRAM}: the ${count} lines of ${EXPECTED_FILE}")
