// SPDX-License-Identifier: MIT
// The output rule while ending, and the wait for any key.
#include "console/console_rules.h"

namespace nicktool {

size_t EndingOutput::Write(std::string_view bytes) {
  const size_t all = bytes.size();
  // The console hands back early when a signal cut a wait on the reader
  // short: the pending termination is looked at again before each go.
  while (!bytes.empty()) {
    if (!process_.TerminationPending()) {
      bytes.remove_prefix(console_.Write(bytes));
      continue;
    }
    // Nothing after what is dropped goes out either, so what the reader got
    // is the output's start.
    if (dropping_) break;
    const size_t done = console_.WriteAtOnce(bytes);
    if (done < bytes.size()) dropping_ = true;
    break;
  }
  return all;
}

void WaitForAnyKey(const KeyWait& wait) {
  Keyboard& keyboard = wait.keyboard;
  if (keyboard.StdinRedirected()) return;
  const bool switched_on = keyboard.BeginKeyPoll();
  // The prompt is showing: a short pause, then the keys typed so far
  // (during the pause too) are dropped, and the next key is waited for.
  wait.clock.Pause(kAnyKeyPauseNs);
  keyboard.DropTypedAhead();
  // The wait looks at the pending signal between short polls, so a hang-up
  // or termination ends it.
  while (!wait.process.TerminationPending() &&
         keyboard.PollKey(kAnyKeyPollNs) == KeyPoll::kNone) {
  }
  if (switched_on) keyboard.EndKeyPoll();
}

}  // namespace nicktool
