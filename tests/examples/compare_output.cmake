# Runs two example programs and fails unless both succeed and print the same text.
# Usage: cmake -DEXPECTED=PROGRAM -DACTUAL=PROGRAM -P compare_output.cmake
foreach(which EXPECTED ACTUAL)
    execute_process(COMMAND "${${which}}" RESULT_VARIABLE status
        OUTPUT_VARIABLE output_${which} ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${${which}} failed (${status}): ${errors}")
    endif()
endforeach()
if(NOT output_EXPECTED STREQUAL output_ACTUAL)
    message(FATAL_ERROR "${ACTUAL} printed\n${output_ACTUAL}\n${EXPECTED} printed\n"
                        "${output_EXPECTED}")
endif()
string(REGEX MATCHALL "\n" lines "${output_ACTUAL}")
list(LENGTH lines count)
message(STATUS "${ACTUAL}: the same ${count} lines as ${EXPECTED}")
