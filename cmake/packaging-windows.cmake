# SPDX-License-Identifier: MIT
# The Windows release package, win32 or win64: one .zip holding
# nicktool.exe and, as text files with CR LF line ends, the licence, a
# README written for Windows, the man page and the behaviour reference, all
# at the top of the archive. Its name is ASCII: the banner's "0.07" and its
# sharp s (for beta) become "0.07-beta".

set(NICKTOOL_RELEASE_VERSION "0.07-beta")

install(TARGETS nicktool RUNTIME DESTINATION .)

# The documents, each made at build time from its source in the tree with
# CR LF line ends and a .txt name, which Windows opens in Notepad; one that
# is not plain ASCII (behaviour.md) gets a UTF-8 byte-order mark. The README
# is the Windows one, which refers only to the files in the .zip.
set(nicktool_windows_texts)
foreach(pair "LICENSE|LICENSE.txt" "docs/windows-readme.txt|README.txt"
             "docs/behaviour.md|behaviour.txt")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${target}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source}
            -DOUTPUT=${CMAKE_BINARY_DIR}/${target}
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
    COMMENT "Writing ${target} with CR LF line ends")
  list(APPEND nicktool_windows_texts ${CMAKE_BINARY_DIR}/${target})
endforeach()

# The man page rendered as text with CR LF line ends; needs groff (Debian's
# groff-base) on the build machine.
find_program(NICKTOOL_GROFF groff)
if(NICKTOOL_GROFF)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/nicktool.txt
    COMMAND ${CMAKE_COMMAND} -DGROFF=${NICKTOOL_GROFF}
            -DINPUT=${PROJECT_SOURCE_DIR}/docs/nicktool.1
            -DOUTPUT=${CMAKE_BINARY_DIR}/nicktool.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/nicktool.1
            ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
    COMMENT "Rendering the man page as text")
  list(APPEND nicktool_windows_texts ${CMAKE_BINARY_DIR}/nicktool.txt)
else()
  message(WARNING "groff not found: the Windows package gets no nicktool.txt")
endif()
add_custom_target(nicktool_windows_texts ALL DEPENDS ${nicktool_windows_texts})
install(FILES ${nicktool_windows_texts} DESTINATION .)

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
