# SPDX-License-Identifier: MIT
# Cross-compiling the 32-bit Windows program on Debian with MinGW-w64's i686
# compiler; the test programs run under Wine's 32-bit side (wine32:i386), in
# a Wine prefix made after it was installed.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(NICKTOOL_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
