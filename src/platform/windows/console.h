// SPDX-License-Identifier: MIT
// The console side of Windows: telling the console from redirection, the
// line width, output to the console or to a redirected handle, and keys
// read one at a time without echo.
#ifndef NICKTOOL_PLATFORM_WINDOWS_CONSOLE_H_
#define NICKTOOL_PLATFORM_WINDOWS_CONSOLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "platform/windows/console_api.h"
#include "platform/windows/text_codec.h"
#include "platform/windows/windows_api.h"

namespace nicktool {

// True when `record` is a key press that counts in the abort window: a key
// going down that gives a character or is an extended or function key (an
// arrow, F1), or a character composed on the numeric pad (delivered when Alt
// is let go). A modifier alone (Shift, Ctrl, Alt, the lock keys, the Windows
// keys) and Ctrl-Break give none.
bool IsKeyPress(const INPUT_RECORD& record);

class WindowsConsole final {
 public:
  // Looks at standard input and output once, through `api`.
  explicit WindowsConsole(ConsoleApi& api);
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;
  // Puts the console's input mode back if it is still changed.
  ~WindowsConsole();

  // A handle is the console exactly when GetConsoleMode succeeds on it; an
  // absent handle is redirected (to nowhere). A standard handle whose number
  // names no open handle at start counts as absent.
  bool stdin_redirected() const { return !input_is_console_; }
  bool stdout_redirected() const { return !output_is_console_; }
  // The console window's width when standard output is the console, else
  // 80.
  int width() const { return width_; }

  // Writes `bytes` to standard output: on the console as the PC's bytes the
  // console writer made for it (GlyphForm::kPcBytes), turned into UTF-16
  // for WriteConsoleW, so no byte of an item acts as a control code; else
  // as they are (WriteFile). Errors are ignored; an absent handle takes
  // nothing.
  void Write(std::string_view bytes);
  // Writes `bytes` to standard error in the same way.
  void WriteError(std::string_view bytes);

  // Switches console input to single keys: no processed input (Ctrl-C is
  // the key 3), no echo, no line input. Only on a console; a second call
  // does nothing. True when it switched them on.
  bool EnterKeyMode();
  // Restores the mode EnterKeyMode() found; safe to call any time.
  void LeaveKeyMode();

  // See Keyboard::PollKey. The console: kUnanswered when it is closing or
  // its wait or read failed. Redirected input: from a pipe, a byte only
  // when one is waiting (a broken pipe is the end of input); from anything
  // else, a read of one byte (nothing read is the end of input). An absent
  // handle is the end of input at once.
  KeyPoll PollKey(int64_t wait_ns);

  // See Keyboard::DropTypedAhead: on the console only.
  void DropTypedAhead();

  // See Clock::Pause: a sleep of whole milliseconds (at most a minute).
  void Pause(int64_t ns);

 private:
  // Reads the waiting console input records: true when one was a key,
  // nullopt when the read failed.
  std::optional<bool> TakeKeyPresses();
  KeyPoll PollRedirected(DWORD wait_ms);
  // Writes `bytes` to `handle`, the console when `is_console`.
  void WriteTo(HANDLE handle, bool is_console, std::string_view bytes);

  ConsoleApi& api_;
  HANDLE input_;
  HANDLE output_;
  HANDLE error_;
  bool input_is_console_ = false;
  bool output_is_console_ = false;
  bool error_is_console_ = false;
  DWORD input_type_ = FILE_TYPE_UNKNOWN;
  int width_ = 80;
  bool key_mode_ = false;
  DWORD saved_mode_ = 0;
  PcBytesToWide decoder_;
  std::wstring wide_;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_CONSOLE_H_
