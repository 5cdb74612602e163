# Install rules: the public header, the shared library with its soname links,
# a CMake package (find_package(geonav) gives geonav::geonav) and a
# pkg-config file.  The Fortran module's rules are in fortran/CMakeLists.txt
# and join the same export set.
#
# Installed files carry no RPATH: the library finds GSL and the C++ runtime
# through the system's search path, as a packaged library does.
#
# A project that adds geonav with add_subdirectory gets no install rules
# unless it sets GEONAV_INSTALL.
include(CMakePackageConfigHelpers)

option(GEONAV_INSTALL "Generate the install rules of geonav" ${PROJECT_IS_TOP_LEVEL})
if(NOT GEONAV_INSTALL)
    return()
endif()

set(GEONAV_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/geonav")
set(GEONAV_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# ---------------------------------------------------------------------------
# Header and library
# ---------------------------------------------------------------------------
install(TARGETS geonav EXPORT geonavTargets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/geonav.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# ---------------------------------------------------------------------------
# CMake package
# ---------------------------------------------------------------------------
install(EXPORT geonavTargets
    NAMESPACE geonav::
    FILE geonavTargets.cmake
    DESTINATION "${GEONAV_CMAKE_PACKAGE_DIR}")

# The public header includes GSL's headers and the library links GSL, so the
# package brings GSL::gsl in with it.  The component "fortran" is present when
# the Fortran module was built (target geonav::fortran).
set(geonav_config_template "${PROJECT_BINARY_DIR}/geonavConfig.cmake.in")
file(WRITE "${geonav_config_template}" [=[
@PACKAGE_INIT@

include(CMakeFindDependencyMacro)
find_dependency(GSL)

include("${CMAKE_CURRENT_LIST_DIR}/geonavTargets.cmake")

if(TARGET geonav::fortran)
    set(geonav_fortran_FOUND TRUE)
else()
    set(geonav_fortran_FOUND FALSE)
endif()
check_required_components(geonav)
]=])
configure_package_config_file("${geonav_config_template}"
    "${PROJECT_BINARY_DIR}/geonavConfig.cmake"
    INSTALL_DESTINATION "${GEONAV_CMAKE_PACKAGE_DIR}")
# Same major version, same ABI: the soname carries the major version.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/geonavConfigVersion.cmake"
    VERSION "${PROJECT_VERSION}"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/geonavConfig.cmake"
    "${PROJECT_BINARY_DIR}/geonavConfigVersion.cmake"
    DESTINATION "${GEONAV_CMAKE_PACKAGE_DIR}")

# ---------------------------------------------------------------------------
# pkg-config
# ---------------------------------------------------------------------------
# GSL is a public requirement: the header includes its headers, so a
# consumer's compile needs GSL's flags, and a consumer that calls the
# direction-cosine routines uses GSL's matrices itself.
#
# The prefix is written when the files are installed, so that
# `cmake --install <build> --prefix <dir>` gives a file that points to <dir>.
foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
        set(geonav_pc_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
        set(geonav_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
endforeach()
set(geonav_pc_template "${PROJECT_BINARY_DIR}/geonav.pc.in")
file(WRITE "${geonav_pc_template}" "\
prefix=@geonav_pc_prefix@
libdir=${geonav_pc_LIBDIR}
includedir=${geonav_pc_INCLUDEDIR}

Name: geonav
Description: ${PROJECT_DESCRIPTION}
Version: ${PROJECT_VERSION}
Requires: gsl
Libs: -L\${libdir} -lgeonav
Cflags: -I\${includedir}
")
set(geonav_pc_file "${PROJECT_BINARY_DIR}/pkgconfig/geonav.pc")
install(CODE "
    set(geonav_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${geonav_pc_template}\" \"${geonav_pc_file}\" @ONLY)
")
install(FILES "${geonav_pc_file}" DESTINATION "${GEONAV_PKGCONFIG_DIR}")
