# SPDX-License-Identifier: MIT
# What goes into an installation beside the program (the man page and, on
# Linux, the documents a Debian package carries) and the packages cpack
# makes from it: on Linux a .deb for the target's architecture.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # The version as the banner shows it ("0.07", then a beta sign) in
  # Debian's form; "~" sorts it before a later plain "0.07".
  set(NICKTOOL_DEBIAN_VERSION "0.07~beta")

  # Debian wants the man page, the changelog and every document over 4 KB
  # (the README and the behaviour reference) compressed, with no name or
  # time stamp in the gzip header, so the package is the same on every build.
  # The copyright file stays as it is.
  find_program(NICKTOOL_GZIP gzip REQUIRED)
  set(nicktool_gzipped)
  foreach(pair "docs/nicktool.1|nicktool.1.gz" "debian/changelog|changelog.gz"
               "README.md|README.md.gz" "docs/behaviour.md|behaviour.md.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    add_custom_command(
      OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}
      COMMAND ${NICKTOOL_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source}
              > ${CMAKE_CURRENT_BINARY_DIR}/${target}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source}"
      VERBATIM)
    list(APPEND nicktool_gzipped ${CMAKE_CURRENT_BINARY_DIR}/${target})
  endforeach()
  add_custom_target(nicktool_gzipped_docs ALL DEPENDS ${nicktool_gzipped})

  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/nicktool.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.md.gz
                ${CMAKE_CURRENT_BINARY_DIR}/behaviour.md.gz debian/copyright
                ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # What lintian is told about the program's hardening, with the reason.
  install(FILES debian/nicktool.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME nicktool)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME nicktool)
  set(CPACK_PACKAGE_VERSION ${NICKTOOL_DEBIAN_VERSION})
  set(CPACK_PACKAGE_CONTACT
      "nicktool maintainers <maintainers@users.noreply.c-seed-2a2ead90.example>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
      "list, clear or swap the aliases in a bulletin board's USER.BBS")
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
      "nicktool works on a bulletin-board system's user file, USER.BBS, and\n"
      "lists, clears or swaps the alias field of its user records, in place.\n"
      "Before anything that can clear aliases it copies the user file to a\n"
      "backup beside it, and before clearing every alias it gives the sysop\n"
      "ten seconds to abort. It writes only the bytes the option asks for.")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${NICKTOOL_DEBIAN_VERSION})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C++ runtime is linked into the program, so the C library is all it
  # loads; dpkg-shlibdeps finds the version of libc6 it needs. On a cross
  # build it is told the target's architecture (set below in the environment
  # cpack gives it), so it reads the program with the target's objdump and
  # takes the symbol versions from the target's multiarch libc6.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The architecture of the machine the program is built for, which on a
  # cross build is not the one cpack runs on.
  include(${PROJECT_SOURCE_DIR}/cmake/debian_arch.cmake)
  if(NICKTOOL_DEBIAN_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${NICKTOOL_DEBIAN_ARCH})
  else()
    message(WARNING "No Debian architecture known for "
                    "${CMAKE_SYSTEM_PROCESSOR}; cpack will use the build "
                    "machine's")
  endif()

  if(CMAKE_CROSSCOMPILING AND DEFINED CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set(nicktool_cpack_env ${CMAKE_CURRENT_BINARY_DIR}/cpack_environment.cmake)
    file(WRITE ${nicktool_cpack_env}
         "# Read by cpack: the target's architecture for dpkg-shlibdeps.\n"
         "set(ENV{DEB_HOST_ARCH} ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})\n")
    set(CPACK_PROJECT_CONFIG_FILE ${nicktool_cpack_env})
  endif()

  include(CPack)
else()
  install(FILES docs/nicktool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
