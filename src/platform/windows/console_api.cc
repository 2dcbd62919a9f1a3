// SPDX-License-Identifier: MIT
// The console calls, made for real.
#include "platform/windows/console_api.h"

#include "platform/windows/control_events.h"

namespace nicktool {

namespace {

// Passes the console layer's calls on to Win32 and turns BOOL results into bool. WriteText repeats
// until the whole text is out, and WaitForInput also watches the event that the control handler
// sets, so a closing console ends a wait. The class holds no data, so one instance serves the
// process.
class RealConsoleApi final : public ConsoleApi {
 public:
  HANDLE StdHandle(DWORD which) override { return GetStdHandle(which); }
  bool IsOpen(HANDLE handle) override {
    // The call needs somewhere to put the flags, but only its success matters.
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
  }
  bool GetMode(HANDLE handle, DWORD* mode) override {
    return GetConsoleMode(handle, mode) != FALSE;
  }
  bool SetMode(HANDLE handle, DWORD mode) override {
    return SetConsoleMode(handle, mode) != FALSE;
  }
  int WindowWidth(HANDLE output) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output, &info)) return 0;
    // Both edges are inclusive: columns 0 to 79 make a width of 80.
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  bool WriteText(HANDLE output, const wchar_t* text, DWORD n) override {
    while (n > 0) {
      DWORD done = 0;
      // Success with nothing written counts as failure, or the loop would never end.
      if (!WriteConsoleW(output, text, n, &done, nullptr) || done == 0) {
        return false;
      }
      text += done;
      n -= done;
    }
    return true;
  }
  bool WriteBytes(HANDLE handle, const char* data, DWORD n,
                  DWORD* written) override {
    return WriteFile(handle, data, n, written, nullptr) != FALSE;
  }
  bool ReadBytes(HANDLE handle, char* data, DWORD n, DWORD* got) override {
    return ReadFile(handle, data, n, got, nullptr) != FALSE;
  }
  DWORD FileType(HANDLE handle) override { return GetFileType(handle); }
  bool BytesWaiting(HANDLE pipe, DWORD* available) override {
    // With no buffer given, the peek only reports the count and leaves the bytes in the pipe.
    return PeekNamedPipe(pipe, nullptr, 0, nullptr, available, nullptr) !=
           FALSE;
  }
  InputWait WaitForInput(HANDLE input, DWORD ms) override {
    // The order gives the results their meaning: index 0 is input, while index 1, the end request,
    // falls to the default case along with a failed wait.
    const HANDLE handles[] = {input, EndRequestedEvent()};
    switch (WaitForMultipleObjects(2, handles, FALSE, ms)) {
      case WAIT_OBJECT_0:
        return InputWait::kInput;
      case WAIT_TIMEOUT:
        return InputWait::kTimedOut;
      default:
        return InputWait::kNoAnswer;
    }
  }
  bool ReadInput(HANDLE input, INPUT_RECORD* records, DWORD n,
                 DWORD* got) override {
    return ReadConsoleInputW(input, records, n, got) != FALSE;
  }
  void DiscardInput(HANDLE input) override { FlushConsoleInputBuffer(input); }
  void Pause(DWORD ms) override { Sleep(ms); }
  void InstallControlHandler(PHANDLER_ROUTINE handler) override {
    SetConsoleCtrlHandler(handler, TRUE);
  }
};

}  // namespace

ConsoleApi& SystemConsoleApi() {
  static RealConsoleApi api;
  return api;
}

}  // namespace nicktool
