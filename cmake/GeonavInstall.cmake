# Install rules: the public header, the shared library with its soname links,
# a CMake package (find_package(geonav) gives geonav::geonav) and a
# pkg-config file.  The Fortran module's rules are in fortran/CMakeLists.txt
# and join the same export set.
#
# Run paths: the installed library carries none (it finds GSL and the C++
# runtime through the system's search path, as a packaged library does); the
# installed tool carries one relative to itself ($ORIGIN/../lib), so that
# PREFIX/bin/geonav starts from any prefix, and from a prefix moved as a
# whole, without LD_LIBRARY_PATH.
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
    "${PROJECT_SOURCE_DIR}/include/geonav_constants.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# The tool's run path: the library directory as seen from the directory of
# the executables (bin/ -> ../lib, or ../lib/<multiarch> for a /usr prefix).
file(RELATIVE_PATH geonav_bin_to_lib
    "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
if(TARGET geonav_tool)
    set_target_properties(geonav_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${geonav_bin_to_lib}")
endif()

# Where the Fortran module is installed (relative to the prefix), read from
# the install interface of geonav::fortran so that it is written in one place.
set(geonav_fortran_module_dir "")
if(TARGET geonav_fortran)
    get_target_property(geonav_fortran_includes geonav_fortran INTERFACE_INCLUDE_DIRECTORIES)
    if(geonav_fortran_includes MATCHES "\\$<INSTALL_INTERFACE:([^>]*)>")
        set(geonav_fortran_module_dir "${CMAKE_MATCH_1}")
    endif()
endif()

# ---------------------------------------------------------------------------
# CMake package
# ---------------------------------------------------------------------------
install(EXPORT geonavTargets
    NAMESPACE geonav::
    FILE geonavTargets.cmake
    DESTINATION "${GEONAV_CMAKE_PACKAGE_DIR}")

# The public header includes GSL's headers and the library links GSL, so the
# package brings GSL::gsl in with it.  The component "fortran" is found
# whenever the Fortran module was installed: the target geonav::fortran is
# exported with it, and geonav_Fortran_MODULE_DIR names its directory.  A
# request for the component from a package installed without the module says
# so, instead of failing without a reason.
set(geonav_config_template "${PROJECT_BINARY_DIR}/geonavConfig.cmake.in")
file(WRITE "${geonav_config_template}" [=[
@PACKAGE_INIT@

include(CMakeFindDependencyMacro)
find_dependency(GSL)

# libgeonav links ERFA (privately: geonav.h does not include ERFA's header).
# It is looked for as the build found it, through pkg-config's module erfa,
# so that a machine without it is told so when the consumer configures, not
# when its program fails to link or load.
find_dependency(PkgConfig)
pkg_check_modules(geonav_ERFA QUIET erfa)
if(NOT geonav_ERFA_FOUND)
    set(geonav_FOUND FALSE)
    set(geonav_NOT_FOUND_MESSAGE
        "geonav links ERFA, which pkg-config does not find (module erfa; Debian: liberfa-dev)")
    return()
endif()
set(geonav_ERFA_MODULE erfa)

include("${CMAKE_CURRENT_LIST_DIR}/geonavTargets.cmake")

set(geonav_fortran_FOUND FALSE)
set(geonav_module_relative_dir "@geonav_fortran_module_dir@")
if(IS_ABSOLUTE "${geonav_module_relative_dir}")
    set(geonav_Fortran_MODULE_DIR "${geonav_module_relative_dir}")
elseif(geonav_module_relative_dir)
    set(geonav_Fortran_MODULE_DIR "${PACKAGE_PREFIX_DIR}/${geonav_module_relative_dir}")
endif()
if(geonav_Fortran_MODULE_DIR)
    if(TARGET geonav::fortran AND EXISTS "${geonav_Fortran_MODULE_DIR}/geonav.mod")
        set(geonav_fortran_FOUND TRUE)
    endif()
endif()
if(NOT geonav_fortran_FOUND AND "fortran" IN_LIST geonav_FIND_COMPONENTS)
    set(geonav_NOT_FOUND_MESSAGE
        "this geonav was installed without its Fortran module (configure it with a Fortran compiler)")
endif()
unset(geonav_module_relative_dir)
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
# direction-cosine routines uses GSL's matrices itself.  ERFA is a private
# one: the library links it, its callers never see it (a static link,
# `pkg-config --static --libs geonav`, gets -lerfa).
#
# The prefix is written when the files are installed, so that
# `cmake --install <build> --prefix <dir>` gives a file that points to <dir>.
#
# With the Fortran module installed, fmoddir is its directory and fflags the
# option that puts it on a Fortran compiler's module path:
#   gfortran $(pkg-config --variable=fflags geonav) prog.f90 $(pkg-config --libs geonav)
foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
        set(geonav_pc_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
        set(geonav_pc_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
endforeach()
set(geonav_pc_fortran "")
if(geonav_fortran_module_dir)
    if(IS_ABSOLUTE "${geonav_fortran_module_dir}")
        set(geonav_pc_fmoddir "${geonav_fortran_module_dir}")
    else()
        set(geonav_pc_fmoddir "\${prefix}/${geonav_fortran_module_dir}")
    endif()
    set(geonav_pc_fortran "fmoddir=${geonav_pc_fmoddir}\nfflags=-I\${fmoddir}\n")
endif()
set(geonav_pc_template "${PROJECT_BINARY_DIR}/geonav.pc.in")
file(WRITE "${geonav_pc_template}" "\
prefix=@geonav_pc_prefix@
libdir=${geonav_pc_LIBDIR}
includedir=${geonav_pc_INCLUDEDIR}
${geonav_pc_fortran}
Name: geonav
Description: ${PROJECT_DESCRIPTION}
Version: ${PROJECT_VERSION}
Requires: gsl
Requires.private: erfa
Libs: -L\${libdir} -lgeonav
Cflags: -I\${includedir}
")
set(geonav_pc_file "${PROJECT_BINARY_DIR}/pkgconfig/geonav.pc")
install(CODE "
    set(geonav_pc_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${geonav_pc_template}\" \"${geonav_pc_file}\" @ONLY)
")
install(FILES "${geonav_pc_file}" DESTINATION "${GEONAV_PKGCONFIG_DIR}")
