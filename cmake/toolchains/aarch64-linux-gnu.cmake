# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the
# programs and tests built with it run on this machine under qemu-aarch64
# (Debian's qemu-user), with the target's C library installed multiarch
# (libc6:arm64), so qemu needs no library prefix.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# ctest and the end-to-end tests start target programs through this.
find_program(NICKTOOL_QEMU_AARCH64 qemu-aarch64)
if(NICKTOOL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NICKTOOL_QEMU_AARCH64})
endif()

# Libraries and headers come from the target's tree, programs from the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
