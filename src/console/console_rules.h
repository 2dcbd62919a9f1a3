// SPDX-License-Identifier: MIT
// The console's rules, written once over the seam's primitives for every
// system: what output goes out while the run ends by a signal, and the
// failure report's wait for one key.
#ifndef NICKTOOL_CONSOLE_CONSOLE_RULES_H_
#define NICKTOOL_CONSOLE_CONSOLE_RULES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// Standard output as the program writes to it: `console` itself until
// `process` reports a termination pending; from then on only what standard
// output takes at once is written (Console::WriteAtOnce) and the rest
// dropped, with everything after it, so a reader that takes nothing cannot
// hold the run's end up and what it got is the output's start. The other
// calls are the console's own.
class EndingOutput final : public Console {
 public:
  EndingOutput(Console& console, Process& process)
      : console_(console), process_(process) {}

  bool StdoutRedirected() override { return console_.StdoutRedirected(); }
  int LineWidth() override { return console_.LineWidth(); }
  GlyphForm Glyphs() override { return console_.Glyphs(); }
  // Writes `bytes` by the rule above; returns bytes.size().
  size_t Write(std::string_view bytes) override;
  size_t WriteAtOnce(std::string_view bytes) override {
    return console_.WriteAtOnce(bytes);
  }
  void WriteError(std::string_view bytes) override {
    console_.WriteError(bytes);
  }

  // Output has been dropped: nothing more goes out.
  bool dropping() const { return dropping_; }

 private:
  Console& console_;
  Process& process_;
  bool dropping_ = false;
};

// How long the wait for any key pauses before it drops the keys typed so
// far: the prompt has just been shown, and a key typed as it appeared was
// not meant for it.
inline constexpr int64_t kAnyKeyPauseNs = 200'000'000;
// How long one poll of the wait lasts, so that a termination signal ends
// the wait soon after it came.
inline constexpr int64_t kAnyKeyPollNs = 100'000'000;

// What a wait for one key uses: the keyboard, the clock for its pause, and
// the process, whose pending end cuts it short.
struct KeyWait {
  Keyboard& keyboard;
  Clock& clock;
  Process& process;
};

// The failure report's wait, on a keyboard that is a terminal (redirected
// input: returns at once): single keys on, a pause of kAnyKeyPauseNs, the
// keys typed so far (during the pause too) dropped, then a wait until one
// key is pressed, the input ends or does not answer, or a termination
// signal comes; single keys are switched off again unless they were on
// before.
void WaitForAnyKey(const KeyWait& wait);

}  // namespace nicktool

#endif  // NICKTOOL_CONSOLE_CONSOLE_RULES_H_
