# SPDX-License-Identifier: MIT
# NICKTOOL_DEBIAN_ARCH: Debian's name for the architecture the program is
# built for, which on a cross build is not the one CMake runs on; empty for
# a processor with no name known here.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(NICKTOOL_DEBIAN_ARCH arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(armv7.*|armhf|arm)$")
  # ARMv7 with hard float: what Debian calls armhf.
  set(NICKTOOL_DEBIAN_ARCH armhf)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  set(NICKTOOL_DEBIAN_ARCH i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(NICKTOOL_DEBIAN_ARCH amd64)
else()
  set(NICKTOOL_DEBIAN_ARCH "")
endif()
