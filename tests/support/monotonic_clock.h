// SPDX-License-Identifier: MIT
// The one clock the tests time runs and wait with: monotonic, so a change
// of the system's time of day never shortens or stretches a wait.
#ifndef NICKTOOL_TESTS_SUPPORT_MONOTONIC_CLOCK_H_
#define NICKTOOL_TESTS_SUPPORT_MONOTONIC_CLOCK_H_

#include <chrono>
#include <cstdint>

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

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_MONOTONIC_CLOCK_H_
