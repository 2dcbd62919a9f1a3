# SPDX-License-Identifier: MIT
# Cross build for 32-bit ARM Linux (ARMv7, hard float: a Raspberry Pi 2 or
# later; ARMv6 boards such as the Pi Zero and Pi 1 cannot run it) with
# Debian's g++-arm-linux-gnueabihf; the programs and tests built with it run
# on this machine under qemu-arm (Debian's qemu-user), with the target's C
# library installed multiarch (libc6:armhf), so qemu needs no library prefix.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# GCC notes, on every std::vector of a small struct, that GCC 7.1 changed how
# such an argument is passed on ARM; everything here is built by one
# compiler, so the note says nothing about this program.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# ctest and the end-to-end tests start target programs through this.
find_program(NICKTOOL_QEMU_ARM qemu-arm)
if(NICKTOOL_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NICKTOOL_QEMU_ARM})
endif()

# Libraries and headers come from the target's tree, programs from the
# build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
