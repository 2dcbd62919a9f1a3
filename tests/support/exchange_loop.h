// SPDX-License-Identifier: MIT
// For the end-to-end tests of races (POSIX): a child process that exchanges
// two names in a loop under the runs, and runs repeated for a bounded time.
#ifndef NICKTOOL_TESTS_SUPPORT_EXCHANGE_LOOP_H_
#define NICKTOOL_TESTS_SUPPORT_EXCHANGE_LOOP_H_

#include <sys/types.h>

#include <functional>
#include <string>

namespace nicktool {

// A child that exchanges the paths `a` and `b` in one step (renameat2 with
// RENAME_EXCHANGE) over and over, as `uid` (-1: as the test), until it is
// destroyed. An exchange that fails (a name taken away by a run) calls
// `put_back`, which makes the missing name again; without one, or when it
// returns false, the loop ends, and the destructor fails the test for it.
class ExchangeLoop final {
 public:
  ExchangeLoop(const std::string& a, const std::string& b, int uid,
               const std::function<bool()>& put_back = {});
  ExchangeLoop(const ExchangeLoop&) = delete;
  ExchangeLoop& operator=(const ExchangeLoop&) = delete;
  ~ExchangeLoop();

 private:
  pid_t pid_ = -1;
};

// Calls `run` as many times as `most` allows within `seconds`, stopping at
// a fatal failure of the test; the number of calls.
int RunFor(int most, double seconds, const std::function<void()>& run);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_EXCHANGE_LOOP_H_
