# The independent libraries that the tests and the benchmarks compare geonav
# with: ERFA (astronomy), GeographicLib (geodesy) and libnova (astronomy).
# None is needed to build or use geonav.
#
# Each one found becomes an imported target that carries its header
# directory, its library and a definition GEONAV_HAVE_<NAME>=1 for the code
# that compares against it:
#   geonav_reference::erfa           GEONAV_HAVE_ERFA
#   geonav_reference::geographiclib  GEONAV_HAVE_GEOGRAPHICLIB
#   geonav_reference::nova           GEONAV_HAVE_NOVA
# A user links the target when it exists (if(TARGET ...)); the code skips
# its comparisons, with a message, where the definition is absent.
include_guard(GLOBAL)

# geonav_find_reference(TARGET NAME HEADER LIBRARY): one library, found by
# one of its headers and its library name.
function(geonav_find_reference target name header library)
    find_path(GEONAV_${name}_INCLUDE_DIR "${header}")
    find_library(GEONAV_${name}_LIBRARY "${library}")
    if(GEONAV_${name}_INCLUDE_DIR AND GEONAV_${name}_LIBRARY)
        add_library(${target} UNKNOWN IMPORTED GLOBAL)
        set_target_properties(${target} PROPERTIES
            IMPORTED_LOCATION "${GEONAV_${name}_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${GEONAV_${name}_INCLUDE_DIR}"
            INTERFACE_COMPILE_DEFINITIONS "GEONAV_HAVE_${name}=1")
    else()
        message(STATUS "${library} (${header}) not found: the comparisons with it are left out")
    endif()
endfunction()

geonav_find_reference(geonav_reference::erfa ERFA erfa.h erfa)
geonav_find_reference(geonav_reference::geographiclib GEOGRAPHICLIB
    GeographicLib/Geocentric.hpp GeographicLib)
geonav_find_reference(geonav_reference::nova NOVA libnova/solar.h nova)
