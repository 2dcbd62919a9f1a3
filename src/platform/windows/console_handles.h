// SPDX-License-Identifier: MIT
// What the Windows console, clock and process share: the standard handles
// as found at start (each the console or not, or none at all), the console
// window's width, the calls they are made through, and console input's mode
// while single keys are on, to be put back.
#ifndef NICKTOOL_PLATFORM_WINDOWS_CONSOLE_HANDLES_H_
#define NICKTOOL_PLATFORM_WINDOWS_CONSOLE_HANDLES_H_

#include <cstdint>

#include "platform/windows/console_api.h"
#include "platform/windows/windows_api.h"

namespace nicktool {

// A wait of `ns` nanoseconds in whole milliseconds, at most a minute.
DWORD WaitMilliseconds(int64_t ns);

class ConsoleHandles final {
 public:
  // Looks at the standard handles once, through `api` (which outlives
  // this). A handle is the console exactly when GetConsoleMode succeeds on
  // it; an absent handle is redirected (to nowhere), and a standard handle
  // whose number names no open handle at start counts as absent, since a
  // file this run opens later (the user file) could get that number.
  explicit ConsoleHandles(ConsoleApi& api);
  ConsoleHandles(const ConsoleHandles&) = delete;
  ConsoleHandles& operator=(const ConsoleHandles&) = delete;
  // Puts the input mode back if it is still switched.
  ~ConsoleHandles();

  ConsoleApi& api() const { return api_; }
  // Null where absent.
  HANDLE input() const { return input_; }
  HANDLE output() const { return output_; }
  HANDLE error() const { return error_; }
  bool input_is_console() const { return input_is_console_; }
  bool output_is_console() const { return output_is_console_; }
  bool error_is_console() const { return error_is_console_; }
  // GetFileType of redirected input; FILE_TYPE_UNKNOWN for the console or
  // none.
  DWORD input_type() const { return input_type_; }
  // The console window's width where standard output is the console, else
  // 80.
  int width() const { return width_; }

  // Console input's mode from before the keyboard switched it to single
  // keys (WindowsConsole::BeginKeyPoll), kept to be put back; switched()
  // from then until PutBackInputMode(), which is safe to call any time.
  void SwitchedFrom(DWORD mode) {
    saved_mode_ = mode;
    switched_ = true;
  }
  bool switched() const { return switched_; }
  void PutBackInputMode();

 private:
  ConsoleApi& api_;
  HANDLE input_;
  HANDLE output_;
  HANDLE error_;
  bool input_is_console_ = false;
  bool output_is_console_ = false;
  bool error_is_console_ = false;
  DWORD input_type_ = FILE_TYPE_UNKNOWN;
  int width_ = 80;
  bool switched_ = false;
  DWORD saved_mode_ = 0;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_CONSOLE_HANDLES_H_
