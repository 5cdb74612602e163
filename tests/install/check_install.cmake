# Runs one check of the installed library, chosen by MODE:
#   install           install the build into a fresh PREFIX and check the files
#   cmake_package     configure, build and run consumer_cmake/ with find_package
#   pkg_config        build consumer_c.c with `pkg-config --cflags --libs geonav`
#   strict_c99        compile consumer_c.c against the installed header with
#                     -std=c99 -pedantic -Werror -Wall -Wextra
#   run_paths         the installed library has no RPATH or RUNPATH and its
#                     soname is libgeonav.so.0; every other installed ELF file
#                     has a run path relative to itself ($ORIGIN/...) that
#                     leads to the installed library directory, and no other
#   installed_tool    PREFIX/bin/geonav runs without LD_LIBRARY_PATH from the
#                     prefix, and from a copy of the prefix moved elsewhere
#   add_subdirectory  a parent project adds the source tree and links geonav
# The paths and tools come in as -D definitions (tests/install/CMakeLists.txt).
# A check that cannot run here prints "SKIPPED: <why>" and ends normally.
cmake_minimum_required(VERSION 3.25)

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

function(skip why)
    message("SKIPPED: ${why}")
endfunction()

# Runs a command; fails the check with its output when it does not succeed.
function(run)
    execute_process(COMMAND ${ARGN}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        string(JOIN " " command ${ARGN})
        fail("command failed (${status}): ${command}\n${out}\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

# The options that make a nested configure use this build's tools.
function(configure_options out_var)
    set(options -G "${GENERATOR}"
        "-DCMAKE_C_COMPILER=${C_COMPILER}"
        "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}")
    if(MAKE_PROGRAM)
        list(APPEND options "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
    endif()
    if(Fortran_COMPILER)
        list(APPEND options "-DCMAKE_Fortran_COMPILER=${Fortran_COMPILER}")
    endif()
    set(${out_var} "${options}" PARENT_SCOPE)
endfunction()

# A sanitized library needs its runtime loaded first, which a plain consumer
# program does not do: the checks that run consumers of the installed library
# are left to ordinary builds.
if(SANITIZED AND MODE MATCHES "^(cmake_package|pkg_config)$")
    skip("sanitizer build: consumers of the installed library are not run")
    return()
endif()

cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(libdir "${PREFIX}/${LIBDIR}")
set(includedir "${PREFIX}/${INCLUDEDIR}")

if(MODE STREQUAL "install")
    file(REMOVE_RECURSE "${PREFIX}")
    run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}")
    foreach(path
            "${includedir}/geonav.h"
            "${libdir}/libgeonav.so.0.1.0"
            "${libdir}/cmake/geonav/geonavConfig.cmake"
            "${libdir}/cmake/geonav/geonavConfigVersion.cmake"
            "${libdir}/cmake/geonav/geonavTargets.cmake"
            "${libdir}/pkgconfig/geonav.pc")
        if(NOT EXISTS "${path}" OR IS_SYMLINK "${path}")
            fail("not installed as a file: ${path}")
        endif()
    endforeach()
    # The soname link for the loader, the development link for the linker.
    foreach(link libgeonav.so.0 libgeonav.so)
        if(NOT IS_SYMLINK "${libdir}/${link}")
            fail("not installed as a link: ${libdir}/${link}")
        endif()
        file(REAL_PATH "${libdir}/${link}" target)
        if(NOT target STREQUAL "${libdir}/libgeonav.so.0.1.0")
            fail("${link} points to ${target}")
        endif()
    endforeach()
    # The pkg-config file names the prefix given to cmake --install.
    file(STRINGS "${libdir}/pkgconfig/geonav.pc" prefix_line REGEX "^prefix=")
    if(NOT prefix_line STREQUAL "prefix=${PREFIX}")
        fail("geonav.pc: ${prefix_line}, expected prefix=${PREFIX}")
    endif()
    # Both package files name the ERFA dependency of the library.
    file(STRINGS "${libdir}/pkgconfig/geonav.pc" erfa_line REGEX "^Requires.private:")
    if(NOT erfa_line MATCHES "(^|[ :,])erfa([ ,]|$)")
        fail("geonav.pc does not require erfa privately: '${erfa_line}'")
    endif()
    file(STRINGS "${libdir}/cmake/geonav/geonavConfig.cmake" erfa_lookup
        REGEX "pkg_check_modules\\(geonav_ERFA")
    if(NOT erfa_lookup)
        fail("geonavConfig.cmake does not look for ERFA")
    endif()
    if(Fortran_COMPILER)
        file(GLOB_RECURSE modules "${includedir}/geonav/*/geonav.mod")
        if(NOT modules)
            fail("the Fortran module is not installed under ${includedir}/geonav")
        endif()
        # geonav.pc names the module's directory, and the option a Fortran
        # compiler takes to search it.
        list(GET modules 0 module)
        get_filename_component(module_dir "${module}" DIRECTORY)
        file(RELATIVE_PATH module_rel "${PREFIX}" "${module_dir}")
        file(STRINGS "${libdir}/pkgconfig/geonav.pc" fortran_lines REGEX "^f(moddir|flags)=")
        set(expected "fmoddir=\${prefix}/${module_rel};fflags=-I\${fmoddir}")
        if(NOT fortran_lines STREQUAL expected)
            fail("geonav.pc: '${fortran_lines}', expected '${expected}'")
        endif()
    endif()

elseif(MODE STREQUAL "cmake_package")
    set(build "${WORK_DIR}/consumer_cmake")
    file(REMOVE_RECURSE "${build}")
    configure_options(options)
    # The consumer asks for the fortran component exactly when this build
    # installed the module (a Fortran compiler installed since then must not
    # turn the check into a request for a module that was never built).
    if(Fortran_COMPILER)
        set(expect_fortran ON)
    else()
        set(expect_fortran OFF)
    endif()
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/consumer_cmake" -B "${build}" ${options}
        "-DCMAKE_PREFIX_PATH=${PREFIX}" "-DGEONAV_EXPECT_FORTRAN=${expect_fortran}")
    run("${CMAKE_COMMAND}" --build "${build}" --parallel ${jobs})
    run("${build}/consumer_cxx")
    message("${run_output}")
    if(Fortran_COMPILER)
        run("${build}/consumer_fortran")
        message("${run_output}")
    endif()
    # Asking a package installed without the module for the component fails
    # with a reason.
    if(NOT Fortran_COMPILER)
        file(REMOVE_RECURSE "${build}-fortran")
        execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/consumer_cmake"
                -B "${build}-fortran" ${options} "-DCMAKE_PREFIX_PATH=${PREFIX}"
                -DGEONAV_EXPECT_FORTRAN=ON
            RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(status EQUAL 0 OR NOT "${out}${err}" MATCHES "without its Fortran module")
            fail("the fortran component of a package without the module:\n${out}\n${err}")
        endif()
    endif()

elseif(MODE STREQUAL "pkg_config")
    if(NOT PKG_CONFIG)
        skip("pkg-config is not installed")
        return()
    endif()
    set(ENV{PKG_CONFIG_PATH} "${libdir}/pkgconfig")
    run("${PKG_CONFIG}" --modversion geonav)
    string(STRIP "${run_output}" version)
    if(NOT version STREQUAL "0.1.0")
        fail("pkg-config --modversion geonav gives ${version}")
    endif()
    run("${PKG_CONFIG}" --cflags --libs geonav)
    string(STRIP "${run_output}" flags_text)
    # The flags must lead to the installed files, not to any other copy.
    foreach(flag "-I${includedir}" "-L${libdir}" "-lgeonav" "-lgsl")
        string(FIND " ${flags_text} " " ${flag} " at)
        if(at EQUAL -1)
            fail("pkg-config --cflags --libs geonav lacks ${flag}: ${flags_text}")
        endif()
    endforeach()
    # A static link is told of ERFA.
    run("${PKG_CONFIG}" --static --libs geonav)
    if(NOT " ${run_output} " MATCHES " -lerfa[ \n]")
        fail("pkg-config --static --libs geonav lacks -lerfa: ${run_output}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags_text}")
    set(build "${WORK_DIR}/pkg_config")
    file(REMOVE_RECURSE "${build}")
    file(MAKE_DIRECTORY "${build}")
    run("${C_COMPILER}" "${SOURCE_DIR}/consumer_c.c" -o "${build}/consumer_c" ${flags})
    set(ENV{LD_LIBRARY_PATH} "${libdir}")
    run("${build}/consumer_c")
    message("${run_output}")
    # A Fortran program built with the module directory from fflags.
    if(Fortran_COMPILER)
        run("${PKG_CONFIG}" --variable=fflags geonav)
        string(STRIP "${run_output}" fflags_text)
        separate_arguments(fflags UNIX_COMMAND "${fflags_text}")
        separate_arguments(libs UNIX_COMMAND "${flags_text}")
        run("${Fortran_COMPILER}" ${fflags} "${SOURCE_DIR}/consumer_cmake/consumer.f90"
            -o "${build}/consumer_fortran" ${libs})
        run("${build}/consumer_fortran")
        message("${run_output}")
    endif()

elseif(MODE STREQUAL "strict_c99")
    set(build "${WORK_DIR}/strict_c99")
    file(REMOVE_RECURSE "${build}")
    file(MAKE_DIRECTORY "${build}")
    set(gsl_flags "")
    foreach(dir IN LISTS GSL_INCLUDE_DIRS)
        list(APPEND gsl_flags "-I${dir}")
    endforeach()
    run("${C_COMPILER}" -std=c99 -pedantic -Werror -Wall -Wextra
        "-I${includedir}" ${gsl_flags}
        -c "${SOURCE_DIR}/consumer_c.c" -o "${build}/consumer_c.o")

elseif(MODE STREQUAL "run_paths")
    if(NOT READELF)
        skip("readelf is not available")
        return()
    endif()
    file(GLOB_RECURSE installed LIST_DIRECTORIES false "${PREFIX}/*")
    set(checked "")
    foreach(path IN LISTS installed)
        if(IS_SYMLINK "${path}")
            continue()
        endif()
        file(READ "${path}" magic LIMIT 4 HEX)
        if(NOT magic STREQUAL "7f454c46")
            continue()
        endif()
        run("${READELF}" -d "${path}")
        set(dynamic "${run_output}")
        string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" entries "${dynamic}")
        get_filename_component(name "${path}" NAME)
        if(name MATCHES "^libgeonav\\.so")
            # The library finds its own dependencies where the system looks.
            if(entries)
                fail("${path} carries a search path:\n${dynamic}")
            endif()
        else()
            # Anything else that links the library finds it relative to
            # itself, and is told of no other directory.
            if(NOT entries MATCHES "^\\(RUNPATH\\)[^\n]*\\[([^]]*)\\]$")
                fail("${path} has no single run path:\n${dynamic}")
            endif()
            string(REPLACE ":" ";" run_path "${CMAKE_MATCH_1}")
            get_filename_component(origin "${path}" DIRECTORY)
            foreach(dir IN LISTS run_path)
                if(NOT dir MATCHES "^\\$ORIGIN(/.*)?$")
                    fail("${path}: run path entry ${dir} is not relative to $ORIGIN")
                endif()
                string(REPLACE "$ORIGIN" "${origin}" resolved "${dir}")
                get_filename_component(resolved "${resolved}" ABSOLUTE)
                if(NOT resolved STREQUAL libdir)
                    fail("${path}: run path entry ${dir} leads to ${resolved}, not ${libdir}")
                endif()
            endforeach()
        endif()
        list(APPEND checked "${path}")
    endforeach()
    if(NOT "${libdir}/libgeonav.so.0.1.0" IN_LIST checked)
        fail("the library was not among the checked files")
    endif()
    run("${READELF}" -d "${libdir}/libgeonav.so.0.1.0")
    if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[libgeonav\\.so\\.0\\]")
        fail("the library's soname is not libgeonav.so.0:\n${run_output}")
    endif()
    list(JOIN checked "\n  " checked_text)
    message("checked:\n  ${checked_text}")

elseif(MODE STREQUAL "installed_tool")
    # The loader is told nothing: the tool must find the library itself.
    unset(ENV{LD_LIBRARY_PATH})
    file(RELATIVE_PATH tool_rel "${PREFIX}" "${PREFIX}/bin/geonav")
    set(moved "${WORK_DIR}/moved/opt/geonav")
    file(REMOVE_RECURSE "${WORK_DIR}/moved")
    file(MAKE_DIRECTORY "${WORK_DIR}/moved/opt")
    file(COPY "${PREFIX}/" DESTINATION "${moved}")
    foreach(root "${PREFIX}" "${moved}")
        set(tool "${root}/${tool_rel}")
        if(NOT EXISTS "${tool}")
            fail("the tool is not installed: ${tool}")
        endif()
        run("${tool}" pos --input-string "90 45 10")
        if(NOT run_output STREQUAL "0.0000 4524.6621 4494.4194\n")
            fail("${tool} pos gave:\n${run_output}")
        endif()
        run("${tool}" --version)
        message("${tool}: ${run_output}")
    endforeach()

elseif(MODE STREQUAL "add_subdirectory")
    # Kept between runs so that a repeated run rebuilds only what changed.
    set(build "${WORK_DIR}/parent")
    configure_options(options)
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/parent" -B "${build}" ${options}
        "-DGEONAV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    run("${CMAKE_COMMAND}" --build "${build}" --target parent_consumer --parallel ${jobs})
    run("${build}/parent_consumer")
    message("${run_output}")

else()
    fail("unknown MODE '${MODE}'")
endif()
