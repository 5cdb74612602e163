# Reference pages from the public header, with Doxygen.
#
#   cmake --build build --target docs    writes build/docs/html/index.html
#
# The header holds each routine's contract; the pages are grouped as the
# header's sections are, with docs/conventions.md beside them.  The docs
# target shows Doxygen's warnings (an undocumented name, a parameter without
# a description) and goes on; the test docs.reference fails on any warning,
# and on any exported name (cmake/exported_symbols.txt) that the pages do
# not document within a group.  Without Doxygen the test is left out and the
# docs target says what it needs and fails; a project that adds geonav with
# add_subdirectory gets neither.
if(NOT PROJECT_IS_TOP_LEVEL)
    return()
endif()
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
    message(STATUS "Doxygen not found: the reference pages and their test are skipped")
    add_custom_target(docs
        COMMAND "${CMAKE_COMMAND}" -E echo
            "The reference pages need Doxygen: apt-get install doxygen (scripts/test installs it), then scripts/build and this target again."
        COMMAND "${CMAKE_COMMAND}" -E false
        VERBATIM)
    return()
endif()

# One Doxyfile for the target, one for the test (which adds the XML that it
# reads, and writes elsewhere, so that the two may run at the same time).
function(geonav_doxyfile out output_dir warnings xml)
    set(GEONAV_DOCS_OUTPUT "${output_dir}")
    set(GEONAV_DOCS_WARNINGS "${warnings}")
    set(GEONAV_DOCS_XML "${xml}")
    configure_file("${PROJECT_SOURCE_DIR}/docs/Doxyfile.in" "${out}" @ONLY)
endfunction()

set(geonav_docs_dir "${PROJECT_BINARY_DIR}/docs")
geonav_doxyfile("${geonav_docs_dir}/Doxyfile" "${geonav_docs_dir}"
    "${geonav_docs_dir}/warnings.log" NO)
add_custom_target(docs
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${geonav_docs_dir}"
    COMMAND "${DOXYGEN_EXECUTABLE}" "${geonav_docs_dir}/Doxyfile"
    COMMAND "${CMAKE_COMMAND}" -E cat "${geonav_docs_dir}/warnings.log"
    COMMAND "${CMAKE_COMMAND}" -E echo "reference pages: ${geonav_docs_dir}/html/index.html"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Reference pages from include/geonav.h (Doxygen)"
    VERBATIM)

if(BUILD_TESTING)
    set(geonav_docs_test_dir "${PROJECT_BINARY_DIR}/docs-check")
    geonav_doxyfile("${geonav_docs_test_dir}/Doxyfile" "${geonav_docs_test_dir}"
        "${geonav_docs_test_dir}/warnings.log" YES)
    add_test(NAME docs.reference
        COMMAND "${CMAKE_COMMAND}"
            "-DDOXYGEN=${DOXYGEN_EXECUTABLE}"
            "-DDOXYFILE=${geonav_docs_test_dir}/Doxyfile"
            "-DOUTPUT_DIR=${geonav_docs_test_dir}"
            "-DSYMBOLS=${PROJECT_SOURCE_DIR}/cmake/exported_symbols.txt"
            -P "${PROJECT_SOURCE_DIR}/docs/check_reference.cmake"
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
    set_tests_properties(docs.reference PROPERTIES TIMEOUT 120)
endif()
