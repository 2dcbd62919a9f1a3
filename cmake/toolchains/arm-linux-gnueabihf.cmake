# SPDX-License-Identifier: MIT
# Cross build for 32-bit ARM Linux (ARMv7, hard float: a Raspberry Pi 2 or
# later; ARMv6 boards such as the Pi Zero and Pi 1 cannot run it) with
# Debian's g++-arm-linux-gnueabihf; the programs and tests built with it run
# on this machine under qemu-arm (Debian's qemu-user), with the target's C
# library installed multiarch (libc6:armhf), so qemu needs no library prefix.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(NICKTOOL_TRIPLE arm-linux-gnueabihf)
set(NICKTOOL_EMULATOR qemu-arm)
# GCC notes, on every std::vector of a small struct, that GCC 7.1 changed how
# such an argument is passed on ARM; everything here is built by one
# compiler, so the note says nothing about this program.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
