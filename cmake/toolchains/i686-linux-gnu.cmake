# SPDX-License-Identifier: MIT
# Cross build for 32-bit PC Linux (i686) with Debian's g++-i686-linux-gnu.
# A 64-bit x86 kernel runs its programs directly, with the target's C
# library installed multiarch (libc6:i386), so no emulator is named: the
# tests run as they are.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NICKTOOL_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
