// SPDX-License-Identifier: MIT
// The Windows calls the console layer makes, behind an interface: the real
// one calls the system, and tests put a scripted console in its place,
// since Wine cannot drive a real console from a test.
#ifndef NICKTOOL_PLATFORM_WINDOWS_CONSOLE_API_H_
#define NICKTOOL_PLATFORM_WINDOWS_CONSOLE_API_H_

#include "platform/windows/windows_api.h"

namespace nicktool {

// What a wait on console input found.
enum class InputWait {
  kInput,     // input events are waiting
  kTimedOut,  // none came in the time given
  kNoAnswer,  // the console is closing (a close or shutdown event has come)
              // or the wait failed
};

class ConsoleApi {
 public:
  ConsoleApi() = default;
  ConsoleApi(const ConsoleApi&) = delete;
  ConsoleApi& operator=(const ConsoleApi&) = delete;
  virtual ~ConsoleApi() = default;

  // GetStdHandle: null or INVALID_HANDLE_VALUE when there is none.
  virtual HANDLE StdHandle(DWORD which) = 0;
  // GetHandleInformation: true when `handle` names an open handle of this
  // process. A number the parent handed over that names none (a stale
  // standard handle) gives false.
  virtual bool IsOpen(HANDLE handle) = 0;
  // GetConsoleMode / SetConsoleMode: true on success. GetMode succeeds
  // exactly when `handle` is a console.
  virtual bool GetMode(HANDLE handle, DWORD* mode) = 0;
  virtual bool SetMode(HANDLE handle, DWORD mode) = 0;
  // The console window's width in columns (srWindow); 0 when unknown.
  virtual int WindowWidth(HANDLE output) = 0;
  // WriteConsoleW of all `n` characters; false when it failed.
  virtual bool WriteText(HANDLE output, const wchar_t* text, DWORD n) = 0;
  // WriteFile; `written` gets the count. False when it failed.
  virtual bool WriteBytes(HANDLE handle, const char* data, DWORD n,
                          DWORD* written) = 0;
  // ReadFile; `got` gets the count (0 at the end). False when it failed.
  virtual bool ReadBytes(HANDLE handle, char* data, DWORD n, DWORD* got) = 0;
  // GetFileType.
  virtual DWORD FileType(HANDLE handle) = 0;
  // PeekNamedPipe: true with the number of bytes waiting, false when the
  // pipe is broken (its writer has gone).
  virtual bool BytesWaiting(HANDLE pipe, DWORD* available) = 0;
  // Waits on a console input handle for at most `ms` milliseconds;
  // kNoAnswer at once when the console is closing.
  virtual InputWait WaitForInput(HANDLE input, DWORD ms) = 0;
  // ReadConsoleInputW of up to `n` records; blocks until at least one.
  virtual bool ReadInput(HANDLE input, INPUT_RECORD* records, DWORD n,
                         DWORD* got) = 0;
  // FlushConsoleInputBuffer.
  virtual void DiscardInput(HANDLE input) = 0;
  // Sleep.
  virtual void Pause(DWORD ms) = 0;
  // SetConsoleCtrlHandler(handler, TRUE).
  virtual void InstallControlHandler(PHANDLER_ROUTINE handler) = 0;
};

// The ConsoleApi of the running process.
ConsoleApi& SystemConsoleApi();

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_CONSOLE_API_H_
