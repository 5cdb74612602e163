# Sanitizer builds of the whole tree: the library, its tests, examples and tools.
#
#   -DGEONAV_SANITIZE=address  AddressSanitizer with LeakSanitizer, and
#                              UndefinedBehaviorSanitizer; any report aborts
#                              the program (-fno-sanitize-recover=all).
#   -DGEONAV_SANITIZE=thread   ThreadSanitizer.
#
# Included before any target is defined, so that add_compile_options and
# add_link_options reach every target of the tree, and every language: C, C++
# and Fortran callers of a sanitized library must link the same runtime.
#
# The two cannot be combined in one build: ThreadSanitizer and
# AddressSanitizer each own the program's memory layout.

set(GEONAV_SANITIZE "" CACHE STRING
    "Sanitizer build: 'address' (ASan, LSan, UBSan) or 'thread' (TSan); empty for none")
set_property(CACHE GEONAV_SANITIZE PROPERTY STRINGS "" address thread)

if(GEONAV_SANITIZE STREQUAL "")
    return()
endif()

if(GEONAV_SANITIZE STREQUAL "address")
    # GCC's 'undefined' group leaves out float-cast-overflow, the check that a
    # double converted to an integer fits (a NaN never does): named explicitly,
    # since degenerate geometry makes NaN a normal value in this library.
    set(GEONAV_SANITIZER_FLAGS
        -fsanitize=address,undefined,float-cast-overflow
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
elseif(GEONAV_SANITIZE STREQUAL "thread")
    set(GEONAV_SANITIZER_FLAGS
        -fsanitize=thread
        -fno-omit-frame-pointer)
else()
    message(FATAL_ERROR
        "GEONAV_SANITIZE is '${GEONAV_SANITIZE}': use 'address', 'thread' or leave it empty")
endif()

message(STATUS "Sanitizer build (${GEONAV_SANITIZE}): ${GEONAV_SANITIZER_FLAGS}")
add_compile_options(${GEONAV_SANITIZER_FLAGS})
add_link_options(${GEONAV_SANITIZER_FLAGS})
