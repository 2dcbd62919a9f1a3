# SPDX-License-Identifier: MIT
# What both Windows cross builds share, included by each one's toolchain
# file after it has set NICKTOOL_MINGW_PREFIX: MinGW-w64's compilers of the
# POSIX threads flavour (which std::thread and GoogleTest need), a wholly
# static link, and Wine to run the test programs.
set(CMAKE_SYSTEM_NAME Windows)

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

# The tests run under Wine through a small wrapper that tries again a
# listing or a run that failed without a word, the sign that Wine never
# started the program (see the script).
find_program(NICKTOOL_WINE wine)
if(NICKTOOL_WINE)
  get_filename_component(NICKTOOL_WINE_RUN
    ${CMAKE_CURRENT_LIST_DIR}/../../tools/wine_run.sh ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NICKTOOL_WINE_RUN} ${NICKTOOL_WINE})
endif()
