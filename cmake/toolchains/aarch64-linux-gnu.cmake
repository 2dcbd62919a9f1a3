# SPDX-License-Identifier: MIT
# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the
# programs and tests built with it run on this machine under qemu-aarch64
# (Debian's qemu-user), with the target's C library installed multiarch
# (libc6:arm64), so qemu needs no library prefix.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NICKTOOL_TRIPLE aarch64-linux-gnu)
set(NICKTOOL_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
