# SPDX-License-Identifier: MIT
# What every Linux cross build here shares, included by each target's
# toolchain file after it has set NICKTOOL_TRIPLE (the compilers' prefix,
# which is also the target tree under /usr) and, where the programs need
# one, NICKTOOL_EMULATOR (the qemu-user program that runs them).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${NICKTOOL_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NICKTOOL_TRIPLE}-g++)

# ctest and the end-to-end tests start target programs through this.
if(NICKTOOL_EMULATOR)
  find_program(NICKTOOL_EMULATOR_PROGRAM ${NICKTOOL_EMULATOR})
  if(NICKTOOL_EMULATOR_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NICKTOOL_EMULATOR_PROGRAM})
  endif()
endif()

# Libraries and headers come from the target's tree, programs from the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${NICKTOOL_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
