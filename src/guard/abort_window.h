// SPDX-License-Identifier: MIT
// The ten seconds in which the operator can call off clearing every alias.
#ifndef NICKTOOL_GUARD_ABORT_WINDOW_H_
#define NICKTOOL_GUARD_ABORT_WINDOW_H_

#include <cstdint>

#include "console/console_writer.h"
#include "platform/system.h"

namespace nicktool {

// 182 ticks of the PC clock, which ticks 18.2065 times a second.
inline constexpr int64_t kAbortWindowNs =
    182LL * 1'000'000'000 * 10'000 / 182'065;
// How long one poll waits for a key, so the wait does not spin.
inline constexpr int64_t kPollWaitNs = 5'000'000;

// How the abort window ended.
enum class AbortWindowEnd {
  kRanOut,      // no key came: the scan goes on
  kCalledOff,   // a key (or the end of redirected input): the program ends
                // with no further output
  kTerminated,  // a hang-up or termination signal: the program ends by it,
                // with the user file untouched
};

// Keeps the keyboard in single-key mode (on a terminal: no echo, no signal
// keys) for as long as it lives. Taken right after dispatch for the option
// with the window, so a key typed while the backup is copied is neither
// shown nor lost and is the key already waiting when the window opens.
class KeyModeScope final {
 public:
  explicit KeyModeScope(Keyboard& keyboard) : keyboard_(keyboard) {
    (void)keyboard_.BeginKeyPoll();
  }
  KeyModeScope(const KeyModeScope&) = delete;
  KeyModeScope& operator=(const KeyModeScope&) = delete;
  ~KeyModeScope() { keyboard_.EndKeyPoll(); }

 private:
  Keyboard& keyboard_;
};

// Prints the warning and waits for a key for the length of the window;
// when the program is stopped and continued meanwhile, the window starts
// again whole (the warning is not printed again). The caller holds a
// KeyModeScope from before the backup until this returns. A poll the
// keyboard does not answer counts as no key.
[[nodiscard]] AbortWindowEnd RunAbortWindow(Keyboard& keyboard, Clock& clock,
                                            Process& process,
                                            ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_ABORT_WINDOW_H_
