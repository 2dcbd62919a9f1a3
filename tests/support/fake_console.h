// SPDX-License-Identifier: MIT
// The in-memory system's console and keyboard for tests, each a facet of
// its own: recorded output (whole, in pieces, and with a reader that takes
// only so much at once) and scripted keys on the fake clock.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_CONSOLE_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "support/fake_process.h"

namespace nicktool {

// Standard output and standard error, recorded.
class FakeConsole : public Console {
 public:
  // --- Setting the stage ---
  bool stdout_redirected = true;
  int line_width = 80;
  bool utf8 = true;
  // How many bytes in all the reader takes at once (WriteAtOnce), as a pipe
  // with that much room that nobody reads; nothing for no limit.
  std::optional<size_t> room_at_once;
  // Runs as each output piece is written, before it is taken, given the
  // piece's 0-based number: a reader that stalls the run there.
  std::function<void(size_t piece)> before_piece;

  // --- What the run did ---
  std::string output;
  // What the run wrote to standard error.
  std::string error_output;
  // The size of each piece the output was written in, in order.
  std::vector<size_t> output_pieces;

  bool StdoutRedirected() override { return stdout_redirected; }
  int LineWidth() override { return line_width; }
  GlyphForm Glyphs() override {
    return utf8 ? GlyphForm::kUtf8 : GlyphForm::kQuestionMark;
  }
  // Takes every byte as one piece.
  size_t Write(std::string_view bytes) override;
  // Takes what `room_at_once` leaves room for, as one piece where that is
  // a byte or more.
  size_t WriteAtOnce(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override {
    error_output.append(bytes);
  }

 private:
  // Takes one piece of output.
  void Take(std::string_view bytes);
};

// Keys scripted on the fake clock: standard input redirected, or a
// terminal whose single-key mode is recorded.
class FakeKeyboard : public Keyboard {
 public:
  struct KeyEvent {
    int64_t at_ns;  // the key arrives at this time on the fake clock
    KeyPoll kind;   // kKey, or kEndOfInput for redirected input ending
  };

  // Waits on `clock`; the output recorded at a poll is `console`'s. Both
  // outlive this.
  FakeKeyboard(FakeClock& clock, const FakeConsole& console)
      : clock_(clock), console_(console) {}

  // --- Setting the stage ---
  bool stdin_redirected = true;
  std::deque<KeyEvent> keys;

  // --- What the run did ---
  bool key_mode = false;
  int key_mode_entries = 0;
  // How many times keys typed ahead were dropped: once in each wait for any
  // key. A poll after that finds a key at once where none is scripted (the
  // operator answers the prompt).
  int any_key_waits = 0;
  // The output already written when the first key poll was made, and when
  // the last wait for any key dropped the keys typed ahead.
  std::optional<std::string> output_at_first_poll;
  std::optional<std::string> output_at_any_key_wait;

  bool StdinRedirected() override { return stdin_redirected; }
  bool BeginKeyPoll() override;
  void EndKeyPoll() override { key_mode = false; }
  // The first key scripted before the wait ends, the clock moved on to it;
  // else none, the clock moved on by the whole wait.
  KeyPoll PollKey(int64_t wait_ns) override;
  // Drops the keys scripted up to now.
  void DropTypedAhead() override;

 private:
  FakeClock& clock_;
  const FakeConsole& console_;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_CONSOLE_H_
