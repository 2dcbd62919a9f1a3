// SPDX-License-Identifier: MIT
// A scripted console for the console layer's tests: handles that are or are
// not a console, input records and pipe bytes queued up front, and a log of
// every call that changes something.
#ifndef NICKTOOL_TESTS_SUPPORT_WINDOWS_FAKE_CONSOLE_API_H_
#define NICKTOOL_TESTS_SUPPORT_WINDOWS_FAKE_CONSOLE_API_H_

#include <deque>
#include <string>
#include <vector>

#include "platform/windows/console_api.h"

namespace nicktool {

class FakeConsoleApi final : public ConsoleApi {
 public:
  // Stand-ins for the three standard handles.
  static inline const HANDLE kInput = reinterpret_cast<HANDLE>(0x10);
  static inline const HANDLE kOutput = reinterpret_cast<HANDLE>(0x20);
  static inline const HANDLE kError = reinterpret_cast<HANDLE>(0x30);

  // --- Setting the stage ---
  bool input_present = true;
  bool output_present = true;
  bool error_present = true;
  bool input_console = true;
  bool output_console = true;
  bool error_console = false;
  // False: the handle's number names no open handle (a stale number).
  bool input_open = true;
  bool output_open = true;
  bool error_open = true;
  DWORD input_type = FILE_TYPE_PIPE;  // when input is not the console
  int window_width = 100;
  DWORD input_mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                     ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT;
  std::deque<INPUT_RECORD> records;  // console input, in order
  std::string pipe_bytes;            // redirected input
  bool pipe_broken = false;          // once `pipe_bytes` is used up
  // A wait on console input with no records left: kTimedOut, or kNoAnswer
  // for a console that stops answering.
  InputWait empty_wait = InputWait::kTimedOut;

  // --- What was done ---
  std::wstring console_text;  // everything WriteConsoleW got
  std::string file_bytes;     // everything WriteFile got
  std::string error_bytes;    // everything WriteFile got on standard error
  std::wstring error_text;    // everything WriteConsoleW got on it
  // What was written to a stale number: it would reach whatever the number
  // names by then (the user file, say).
  std::string stray_bytes;
  std::vector<std::string> log;
  PHANDLER_ROUTINE handler = nullptr;

  HANDLE StdHandle(DWORD which) override {
    if (which == STD_INPUT_HANDLE) return input_present ? kInput : nullptr;
    if (which == STD_OUTPUT_HANDLE) return output_present ? kOutput : nullptr;
    if (which == STD_ERROR_HANDLE) return error_present ? kError : nullptr;
    return nullptr;
  }
  bool IsOpen(HANDLE handle) override {
    return (handle == kInput && input_open) ||
           (handle == kOutput && output_open) ||
           (handle == kError && error_open);
  }
  bool GetMode(HANDLE handle, DWORD* mode) override {
    if (handle == kInput && input_console && input_open) {
      *mode = input_mode;
      return true;
    }
    if (handle == kOutput && output_console && output_open) {
      *mode = 0;
      return true;
    }
    if (handle == kError && error_console && error_open) {
      *mode = 0;
      return true;
    }
    return false;
  }
  bool SetMode(HANDLE handle, DWORD mode) override {
    if (handle != kInput) return false;
    input_mode = mode;
    log.push_back("mode " + std::to_string(mode));
    return true;
  }
  int WindowWidth(HANDLE) override { return window_width; }
  bool WriteText(HANDLE handle, const wchar_t* text, DWORD n) override {
    (handle == kError ? error_text : console_text).append(text, n);
    return true;
  }
  bool WriteBytes(HANDLE handle, const char* data, DWORD n,
                  DWORD* written) override {
    *written = n;
    if (handle == kError && error_open) {
      error_bytes.append(data, n);
      return true;
    }
    if (handle != kOutput || !output_open) {
      stray_bytes.append(data, n);
      return true;
    }
    file_bytes.append(data, n);
    return true;
  }
  bool ReadBytes(HANDLE handle, char* data, DWORD n, DWORD* got) override {
    log.push_back("read");
    *got = 0;
    if (handle != kInput || !input_open) return false;
    if (n == 0 || pipe_bytes.empty()) return !pipe_broken;
    *data = pipe_bytes.front();
    pipe_bytes.erase(0, 1);
    *got = 1;
    return true;
  }
  DWORD FileType(HANDLE handle) override {
    return handle == kInput && input_open ? input_type : FILE_TYPE_UNKNOWN;
  }
  bool BytesWaiting(HANDLE handle, DWORD* available) override {
    log.push_back("peek");
    *available = 0;
    if (handle != kInput || !input_open) return false;
    *available = static_cast<DWORD>(pipe_bytes.size());
    return !pipe_bytes.empty() || !pipe_broken;
  }
  InputWait WaitForInput(HANDLE, DWORD ms) override {
    log.push_back("wait " + std::to_string(ms));
    return records.empty() ? empty_wait : InputWait::kInput;
  }
  bool ReadInput(HANDLE, INPUT_RECORD* out, DWORD n, DWORD* got) override {
    *got = 0;
    while (*got < n && !records.empty()) {
      out[(*got)++] = records.front();
      records.pop_front();
    }
    return *got > 0;
  }
  void DiscardInput(HANDLE) override {
    log.push_back("discard");
    records.clear();
  }
  void Pause(DWORD ms) override {
    log.push_back("pause " + std::to_string(ms));
  }
  void InstallControlHandler(PHANDLER_ROUTINE routine) override {
    handler = routine;
  }
};

// A key event: `down`, the virtual key, the character (0 for none).
inline INPUT_RECORD KeyRecord(bool down, WORD virtual_key, wchar_t character,
                              DWORD control_state = 0) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = control_state;
  return record;
}

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_WINDOWS_FAKE_CONSOLE_API_H_
