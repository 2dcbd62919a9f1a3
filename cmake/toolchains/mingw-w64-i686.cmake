# SPDX-License-Identifier: MIT
# Cross-compiling the 32-bit Windows program on Debian with MinGW-w64's i686
# compiler (the POSIX threads flavour, which std::thread and GoogleTest
# need); the test programs run under Wine's 32-bit side (wine32:i386), in a
# Wine prefix made after it was installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(NICKTOOL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${NICKTOOL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NICKTOOL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NICKTOOL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NICKTOOL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is linked statically, so it needs no DLL beside it (not even
# the compiler's runtime or the threads library).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The tests run under Wine through a small wrapper that tries the listing of
# a program's tests again when Wine fails to start it (see the script).
find_program(NICKTOOL_WINE wine)
if(NICKTOOL_WINE)
  get_filename_component(NICKTOOL_WINE_RUN
    ${CMAKE_CURRENT_LIST_DIR}/../../tools/wine_run.sh ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NICKTOOL_WINE_RUN} ${NICKTOOL_WINE})
endif()
