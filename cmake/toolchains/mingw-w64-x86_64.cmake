# SPDX-License-Identifier: MIT
# Cross-compiling the 64-bit Windows program on Debian with MinGW-w64's
# x86_64 compiler; the test programs run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NICKTOOL_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
