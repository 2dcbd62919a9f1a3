// SPDX-License-Identifier: MIT
// The in-memory system's clock and process for tests, each a facet of its
// own: a clock that moves only when told or when the program waits, with
// stops scripted on it, and a termination signal that comes at a time on
// that clock (or when the fake file system's step says so).
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_PROCESS_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_PROCESS_H_

#include <cstdint>
#include <deque>
#include <utility>

#include "platform/system.h"

namespace nicktool {

class FakeClock : public Clock {
 public:
  int64_t now_ns = 0;
  // The process is stopped at the first of these times on the clock and
  // continued after the paired length of time: the clock moves on by that
  // length, and the next ResumedSinceLastAsked() answers true.
  std::deque<std::pair<int64_t, int64_t>> stops;

  int64_t NowNs() override { return now_ns; }
  void Pause(int64_t ns) override { now_ns += ns; }
  bool ResumedSinceLastAsked() override;
};

class FakeKeyboard;

class FakeProcess : public Process {
 public:
  // A signal comes by `clock`'s time; the end records `keyboard`'s key
  // mode. Both outlive this.
  FakeProcess(const FakeClock& clock, const FakeKeyboard& keyboard)
      : clock_(clock), keyboard_(keyboard) {}

  // --- Setting the stage ---
  // A termination signal comes once the clock reaches this time; -1 for
  // never.
  int64_t signal_at_ns = -1;
  // The signal has come (set by the time above, or by whoever else sends
  // it).
  bool signal_came = false;

  // --- What the run did ---
  int finish_calls = 0;
  // Whether the program left the keyboard in key mode when it finished.
  bool key_mode_at_finish = false;
  // The run ended by a pending termination signal (EndByTermination).
  bool ended_by_termination = false;

  bool TerminationPending() override;
  void EndByTermination() override;
  void Finish() override;

 private:
  const FakeClock& clock_;
  const FakeKeyboard& keyboard_;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_PROCESS_H_
