# SPDX-License-Identifier: MIT
# The Windows release package, win32 or win64: one .zip holding
# nicktool.exe, the README and the man page as plain text, all at the top of
# the archive. Its name is ASCII: the banner's "0.07" and its sharp s (for
# beta) become "0.07-beta".

set(NICKTOOL_RELEASE_VERSION "0.07-beta")

install(TARGETS nicktool RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)

# The man page rendered as text with CR LF line ends, for Notepad and
# `type`; needs groff (Debian's groff-base) on the build machine.
find_program(NICKTOOL_GROFF groff)
if(NICKTOOL_GROFF)
  set(nicktool_man_text ${CMAKE_BINARY_DIR}/nicktool.txt)
  add_custom_command(
    OUTPUT ${nicktool_man_text}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${NICKTOOL_GROFF}
            -DINPUT=${PROJECT_SOURCE_DIR}/docs/nicktool.1
            -DOUTPUT=${nicktool_man_text}
            -P ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/nicktool.1
            ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
    COMMENT "Rendering the man page as text")
  add_custom_target(nicktool_man_text ALL DEPENDS ${nicktool_man_text})
  install(FILES ${nicktool_man_text} DESTINATION .)
else()
  message(WARNING "groff not found: the Windows package gets no nicktool.txt")
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME nicktool)
set(CPACK_PACKAGE_VENDOR "The NICKTOOL developers")
set(CPACK_PACKAGE_VERSION ${NICKTOOL_RELEASE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Lists, clears or swaps the aliases in a board's USER.BBS")
# The name tells the 32-bit program from the 64-bit one.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(nicktool_windows_bits win32)
else()
  set(nicktool_windows_bits win64)
endif()
set(CPACK_PACKAGE_FILE_NAME
    "nicktool-${NICKTOOL_RELEASE_VERSION}-${nicktool_windows_bits}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
