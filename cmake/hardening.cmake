# SPDX-License-Identifier: MIT
# Debian's hardening flags for a Linux build, as dpkg-buildflags gives them
# for the target's architecture with every hardening feature on: fortified
# C library calls (-D_FORTIFY_SOURCE=2), the strong stack protector, format
# checks, full RELRO with immediate binding (-z relro -z now), and a
# position-independent executable. They go on every target, the tests too,
# so the tests run the code the package ships. The build type keeps its own
# -O and -g; the reproducibility flags are left to the builder.
#
# Off by default for the sanitizer and fuzzing builds and a Debug build:
# fortified calls need an optimised build (glibc warns otherwise), and the
# sanitizers bring their own checks.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT NICKTOOL_SANITIZE AND
   NOT NICKTOOL_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(nicktool_hardening_default ON)
else()
  set(nicktool_hardening_default OFF)
endif()
option(NICKTOOL_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)"
       ${nicktool_hardening_default})

if(NICKTOOL_HARDENING)
  find_program(NICKTOOL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT NICKTOOL_DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags (dpkg-dev) not found: the program is "
                   "built without Debian's hardening flags")
  else()
    include(${PROJECT_SOURCE_DIR}/cmake/debian_arch.cmake)
    set(nicktool_buildflags_env
        "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
        "DEB_CXXFLAGS_MAINT_STRIP=-g -O2")
    if(NICKTOOL_DEBIAN_ARCH)
      list(APPEND nicktool_buildflags_env DEB_HOST_ARCH=${NICKTOOL_DEBIAN_ARCH})
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${nicktool_buildflags_env}
                ${NICKTOOL_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
      endif()
      separate_arguments(nicktool_hardening_${kind} UNIX_COMMAND "${flags}")
    endforeach()
    list(JOIN nicktool_hardening_CPPFLAGS " " shown_cppflags)
    list(JOIN nicktool_hardening_CXXFLAGS " " shown_cxxflags)
    list(JOIN nicktool_hardening_LDFLAGS " " shown_ldflags)
    message(STATUS "Hardening (dpkg-buildflags): ${shown_cppflags} "
                   "${shown_cxxflags} ${shown_ldflags}")
    add_compile_options(${nicktool_hardening_CPPFLAGS}
                        ${nicktool_hardening_CXXFLAGS})
    add_link_options(${nicktool_hardening_LDFLAGS})
    # PIE, which Debian's compilers make by default, asked for in so many
    # words, so that every compiler gives it.
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()
