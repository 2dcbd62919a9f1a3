// SPDX-License-Identifier: MIT
// Starting a child under Wine, which on a loaded machine now and then refuses
// to start a process at all (ERROR_INTERNAL_ERROR): nothing ran then, so the
// start is asked again.
#ifndef NICKTOOL_TESTS_SUPPORT_WINDOWS_PROCESS_START_H_
#define NICKTOOL_TESTS_SUPPORT_WINDOWS_PROCESS_START_H_

#include <windows.h>

#include <cstdio>

namespace nicktool {

// CreateProcessW with these arguments, asked up to three times in all while
// it fails with ERROR_INTERNAL_ERROR (each try again said on standard
// error). True once the child started; false with GetLastError() the last
// try's error.
inline bool StartProcess(wchar_t* command_line, BOOL inherit_handles,
                         DWORD flags, void* environment,
                         const wchar_t* directory, STARTUPINFOW* startup,
                         PROCESS_INFORMATION* process) {
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(nullptr, command_line, nullptr, nullptr, inherit_handles,
                       flags, environment, directory, startup, process)) {
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 3) {
      SetLastError(error);
      return false;
    }
    std::fprintf(stderr,
                 "a child could not be started (error %lu); asking again\n",
                 static_cast<unsigned long>(error));
  }
}

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_WINDOWS_PROCESS_START_H_
