// SPDX-License-Identifier: MIT
// The fake clock's stops and the fake process's signal and end.
#include "support/fake_process.h"

#include "support/fake_console.h"

namespace nicktool {

bool FakeClock::ResumedSinceLastAsked() {
  if (stops.empty() || now_ns < stops.front().first) return false;
  now_ns += stops.front().second;
  stops.pop_front();
  return true;
}

bool FakeProcess::TerminationPending() {
  if (signal_at_ns >= 0 && clock_.now_ns >= signal_at_ns) signal_came = true;
  return signal_came;
}

void FakeProcess::EndByTermination() {
  if (TerminationPending()) ended_by_termination = true;
}

void FakeProcess::Finish() {
  ++finish_calls;
  key_mode_at_finish = keyboard_.key_mode;
}

}  // namespace nicktool
