// SPDX-License-Identifier: MIT
// The one clock the tests time runs and wait with: monotonic, so a change
// of the system's time of day never shortens or stretches a wait; the one
// pause, and how long a test waits for an event before it fails.
#ifndef NICKTOOL_TESTS_SUPPORT_MONOTONIC_CLOCK_H_
#define NICKTOOL_TESTS_SUPPORT_MONOTONIC_CLOCK_H_

#include <chrono>
#include <cstdint>
#include <thread>

namespace nicktool {

// Microseconds since an arbitrary moment that stays fixed while the test
// program runs.
inline int64_t MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The same clock in milliseconds.
inline int64_t MonotonicMs() { return MonotonicUs() / 1000; }

// How long a test waits for something that must come (a child's end, a
// line of its output, a state it reaches) before it fails instead: far
// longer than any loaded machine, emulator or sanitizer build takes, so it
// is never the thing a test measures.
inline constexpr int kGuardMs = 60'000;

// Pauses the calling thread for `ms` milliseconds: for a length of time a
// test is about (a stop that outlasts the abort window), or between two
// looks at a state a test waits for; never in place of an event.
inline void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_MONOTONIC_CLOCK_H_
