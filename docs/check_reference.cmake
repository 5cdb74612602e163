# The reference pages' test: runs Doxygen on the public header and fails when
#   - Doxygen warns (an undocumented declaration, a parameter without a
#     description, a broken reference), or
#   - a name the library exports (the list in cmake/exported_symbols.txt) is
#     not documented as a member of one of the header's groups, or
#   - a group of the header is not listed on the main page (reference.md).
# Given as -D definitions: DOXYGEN, DOXYFILE, OUTPUT_DIR, SYMBOLS.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${OUTPUT_DIR}/html" "${OUTPUT_DIR}/xml")
file(REMOVE "${OUTPUT_DIR}/warnings.log")
execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "doxygen failed (${status}):\n${out}\n${err}")
endif()

set(problems "")
file(READ "${OUTPUT_DIR}/warnings.log" warnings)
string(STRIP "${warnings}" warnings)
if(warnings)
    string(APPEND problems "Doxygen's warnings:\n${warnings}\n")
endif()

# Every member documented in a group, as Doxygen's XML lists it.
file(GLOB groups "${OUTPUT_DIR}/xml/group__*.xml")
if(NOT groups)
    message(FATAL_ERROR "no group pages in ${OUTPUT_DIR}/xml: the header lost its groups")
endif()
set(documented "")
foreach(group IN LISTS groups)
    file(STRINGS "${group}" names REGEX "^ *<name>[^<]*</name>")
    foreach(line IN LISTS names)
        string(REGEX REPLACE "^ *<name>([^<]*)</name>.*" "\\1" name "${line}")
        list(APPEND documented "${name}")
    endforeach()
endforeach()

# The exported names; a C++ name is read from its mangled form
# (_Z<length><name>...).
file(STRINGS "${SYMBOLS}" symbols REGEX "^[^#]")
set(undocumented "")
foreach(symbol IN LISTS symbols)
    string(STRIP "${symbol}" symbol)
    if(symbol STREQUAL "")
        continue()
    endif()
    set(name "${symbol}")
    if(symbol MATCHES "^_ZN?([0-9]+)(.*)$")
        string(SUBSTRING "${CMAKE_MATCH_2}" 0 ${CMAKE_MATCH_1} name)
    endif()
    if(NOT name IN_LIST documented)
        list(APPEND undocumented "${name}")
    endif()
endforeach()
if(undocumented)
    list(REMOVE_DUPLICATES undocumented)
    list(JOIN undocumented "\n  " text)
    string(APPEND problems "Exported but not documented in a group of the reference:\n  ${text}\n")
endif()

# Every group is listed on the main page (reference.md, beside this script).
file(READ "${CMAKE_CURRENT_LIST_DIR}/reference.md" mainpage)
set(unlisted "")
foreach(group IN LISTS groups)
    get_filename_component(page "${group}" NAME_WE)
    string(REGEX REPLACE "^group__" "" name "${page}")
    string(REPLACE "__" "_" name "${name}")
    if(NOT mainpage MATCHES "\\\\ref ${name}\n")
        list(APPEND unlisted "${name}")
    endif()
endforeach()
if(unlisted)
    list(JOIN unlisted "\n  " text)
    string(APPEND problems "Groups the main page (reference.md) does not list:\n  ${text}\n")
endif()

if(problems)
    message(FATAL_ERROR "${problems}")
endif()
list(LENGTH symbols count)
message("every exported name documented, no warning (${count} names)")
