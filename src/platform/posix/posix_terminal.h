// SPDX-License-Identifier: MIT
// The terminal of a POSIX system, its Console and its Keyboard: standard
// output (redirected or not, its width, the locale's glyphs) and standard
// input read one key at a time without echo.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_H_

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/posix/posix_terminal_state.h"
#include "platform/system.h"

namespace nicktool {

// The descriptors a terminal reads keys from and writes to: the standard
// ones, but in tests.
struct PosixStreams {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  int error = STDERR_FILENO;
};

class PosixTerminal final : public Console, public Keyboard {
 public:
  // Looks at `streams` (which stay open while this is used) and at the
  // locale once; switches and puts back the input terminal's settings
  // through `state`, which outlives this.
  explicit PosixTerminal(PosixTerminalState& state, PosixStreams streams = {});

  // Console: standard output. The width of a terminal there; 80 where it is
  // redirected (so a saved listing does not depend on the window it was
  // started from) or its width cannot be read.
  bool StdoutRedirected() override { return stdout_redirected_; }
  int LineWidth() override { return width_; }
  // UTF-8 where the locale's character set is, else plain ASCII.
  GlyphForm Glyphs() override {
    return utf8_ ? GlyphForm::kUtf8 : GlyphForm::kQuestionMark;
  }
  size_t Write(std::string_view bytes) override;
  size_t WriteAtOnce(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;

  // Keyboard: the terminal on standard input, or what it is redirected
  // from. Single keys: no echo, no signal keys, on a terminal only.
  bool StdinRedirected() override { return stdin_redirected_; }
  bool BeginKeyPoll() override;
  void EndKeyPoll() override;
  KeyPoll PollKey(int64_t wait_ns) override;
  // On a terminal only.
  void DropTypedAhead() override;

 private:
  // After the first byte of a key, takes the rest of its sequence.
  void ConsumeRestOfKey();

  // Waits up to `wait_ns` for input; poll's revents, 0 when nothing came.
  short WaitForInput(int64_t wait_ns);

  PosixTerminalState& state_;
  PosixStreams streams_;
  bool stdin_redirected_;
  bool stdout_redirected_;
  int width_ = 80;
  bool utf8_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_TERMINAL_H_
