// SPDX-License-Identifier: MIT
// The console of Windows, its Console and its Keyboard: output to the
// console or to a redirected handle, and keys read one at a time without
// echo from console input or from what it is redirected from.
#ifndef NICKTOOL_PLATFORM_WINDOWS_CONSOLE_H_
#define NICKTOOL_PLATFORM_WINDOWS_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "platform/windows/console_handles.h"
#include "platform/windows/text_codec.h"
#include "platform/windows/windows_api.h"

namespace nicktool {

// True when `record` is a key press that counts in the abort window: a key
// going down that gives a character or is an extended or function key (an
// arrow, F1), or a character composed on the numeric pad (delivered when Alt
// is let go). A modifier alone (Shift, Ctrl, Alt, the lock keys, the Windows
// keys) and Ctrl-Break give none.
bool IsKeyPress(const INPUT_RECORD& record);

class WindowsConsole final : public Console, public Keyboard {
 public:
  // Works through `handles`, which outlive this.
  explicit WindowsConsole(ConsoleHandles& handles) : handles_(handles) {}

  // Console: the console or a redirected handle (ConsoleHandles).
  bool StdoutRedirected() override { return !handles_.output_is_console(); }
  int LineWidth() override { return handles_.width(); }
  // The console gets the PC's bytes from the console writer, which this
  // turns into UTF-16 for WriteConsoleW by the code-page-437 table, so
  // every byte shows as its PC glyph whatever the console's code page, and
  // no byte of an item acts as a control code. A redirected handle gets
  // them as they are (WriteFile). Errors are ignored; an absent handle
  // takes nothing.
  GlyphForm Glyphs() override { return GlyphForm::kPcBytes; }
  size_t Write(std::string_view bytes) override;
  // An anonymous pipe offers no write that returns at once: the plain one.
  size_t WriteAtOnce(std::string_view bytes) override { return Write(bytes); }
  // Standard error, in the same way.
  void WriteError(std::string_view bytes) override;

  // Keyboard: console input, or a redirected handle.
  bool StdinRedirected() override { return !handles_.input_is_console(); }
  // Single keys: no processed input (Ctrl-C is the key 3), no echo, no
  // line input; on the console only.
  bool BeginKeyPoll() override;
  void EndKeyPoll() override;
  // The console: kUnanswered when it is closing or its wait or read
  // failed; a close or shutdown event (control_events.h) is the end of
  // input, so the abort window ends the run without touching the user file.
  // Redirected input: from a pipe, a byte only when one is waiting (a
  // broken pipe is the end of input); from anything else, a read of one
  // byte (nothing read is the end of input). An absent handle is the end of
  // input at once.
  KeyPoll PollKey(int64_t wait_ns) override;
  // On the console only.
  void DropTypedAhead() override;

 private:
  // Reads the waiting console input records: true when one was a key,
  // nullopt when the read failed.
  std::optional<bool> TakeKeyPresses();
  KeyPoll PollRedirected(DWORD wait_ms);
  // Writes `bytes` to `handle`, the console when `is_console`.
  void WriteTo(HANDLE handle, bool is_console, std::string_view bytes);

  ConsoleHandles& handles_;
  PcBytesToWide decoder_;
  std::wstring wide_;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_CONSOLE_H_
