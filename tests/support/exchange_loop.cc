// SPDX-License-Identifier: MIT
// The exchange loop's child and the bounded repetition of runs.
#include "support/exchange_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace nicktool {

ExchangeLoop::ExchangeLoop(const std::string& a, const std::string& b, int uid,
                           const std::function<bool()>& put_back) {
  pid_ = fork();
  // The parent returns here, and so does a failed fork, whose -1 makes the destructor do nothing.
  // The child never leaves the constructor.
  if (pid_ != 0) return;
  // The group goes first: once the user is no longer root, the group could not be changed.
  if (uid >= 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
  for (;;) {
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) !=
            0 &&
        (!put_back || !put_back())) {
      _exit(3);
    }
  }
}

ExchangeLoop::~ExchangeLoop() {
  if (pid_ <= 0) return;
  // A child that ended by itself stays unreaped until waitpid, so its status shows an exit instead
  // of a signal and the check below fails.
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the exchange loop stopped early";
}

int RunFor(int most, double seconds, const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  // The time is looked at only between runs, so the last run may end after `seconds`.
  while (runs < most &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                 .count() < seconds) {
    run();
    ++runs;
    if (::testing::Test::HasFatalFailure()) break;
  }
  return runs;
}

}  // namespace nicktool
