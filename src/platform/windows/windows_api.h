// SPDX-License-Identifier: MIT
// <windows.h> as this program includes it: without the min/max macros, and
// without the CopyFile macro, which would rename any member of that name.
#ifndef NICKTOOL_PLATFORM_WINDOWS_WINDOWS_API_H_
#define NICKTOOL_PLATFORM_WINDOWS_WINDOWS_API_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef CopyFile

#endif  // NICKTOOL_PLATFORM_WINDOWS_WINDOWS_API_H_
