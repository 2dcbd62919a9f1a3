// SPDX-License-Identifier: MIT
// The clear-all warning and its key poll.
#include "guard/abort_window.h"

#include <algorithm>

namespace nicktool {

AbortWindowEnd RunAbortWindow(Keyboard& keyboard, Clock& clock,
                              Process& process, ConsoleWriter& out) {
  out.WriteLine(
      "WARNING:  You have selected the -C option, which will clear ALL the "
      "Aliases");
  out.WriteLine(
      "in your userfile.  In case you have done something silly and selected "
      "this");
  out.WriteLine(
      "option by accident, you now have 10 seconds to press any key to abort.");
  out.EndLine();
  out.Flush();

  // A stop and continue (job control, SIGSTOP) before the window opened
  // does not count.
  (void)clock.ResumedSinceLastAsked();
  int64_t deadline = clock.NowNs() + kAbortWindowNs;
  while (true) {
    const int64_t left = deadline - clock.NowNs();
    const KeyPoll poll =
        keyboard.PollKey(std::clamp<int64_t>(left, 0, kPollWaitNs));
    if (poll == KeyPoll::kKey || poll == KeyPoll::kEndOfInput) {
      return AbortWindowEnd::kCalledOff;
    }
    if (process.TerminationPending()) return AbortWindowEnd::kTerminated;
    // The clock is read before asking about a stop, so that a stop between
    // the two is seen on the next round rather than taken as the end.
    const int64_t now = clock.NowNs();
    if (clock.ResumedSinceLastAsked()) {
      // The operator had no chance to press a key while the program was
      // stopped: the window starts again, whole.
      deadline = clock.NowNs() + kAbortWindowNs;
      continue;
    }
    if (now >= deadline) return AbortWindowEnd::kRanOut;
  }
}

}  // namespace nicktool
