// SPDX-License-Identifier: MIT
// The deferred signals: which are deferred, that one ignored at start stays
// ignored, and that the first of several is the one the run ends by. Each
// case runs in a child process, since dispositions are process-wide.
#include "platform/posix/posix_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace nicktool {
namespace {

// Runs `body` in a child and returns how the child ended: its exit status,
// or 128 plus the signal that ended it.
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(DeferredSignalsTest, EveryEndingSignalOnlyMarksTheRunAsEnding) {
  std::vector<int> deferred = {SIGHUP,    SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
  deferred.push_back(SIGSTKFLT);
#endif
  // qemu-user keeps the first two real-time signals for itself and has
  // fewer than the host, so under it the ones tried start at SIGRTMIN+2 and
  // stay low.
  if (UnderEmulator()) {
    deferred.push_back(SIGRTMIN + 2);
    deferred.push_back(SIGRTMIN + 3);
  } else {
    deferred.push_back(SIGRTMIN);
    deferred.push_back(SIGRTMIN + 3);
    deferred.push_back(SIGRTMAX);
  }
  for (const int signo : deferred) {
    SCOPED_TRACE(std::to_string(signo));
    // The signal is noted, the child lives on, and ending by it ends the
    // child by that same signal.
    const int end = InChild([signo] {
      DeferTerminationSignals();
      raise(signo);
      if (PendingTerminationSignal() != signo) return 1;
      EndByPendingSignal();
      return 2;
    });
    EXPECT_EQ(end, 128 + signo);
  }
}

TEST(DeferredSignalsTest, TheFirstOfSeveralSignalsIsTheOneTheRunEndsBy) {
  const struct {
    int first;
    int second;
  } kCases[] = {{SIGUSR1, SIGTERM}, {SIGTERM, SIGHUP}, {SIGALRM, SIGUSR2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    const int end = InChild([&c] {
      DeferTerminationSignals();
      raise(c.first);
      raise(c.second);
      EndByPendingSignal();
      return 2;
    });
    EXPECT_EQ(end, 128 + c.first);
  }
}

TEST(DeferredSignalsTest, OfSignalsPendingTogetherTheOneHandedOverFirstWins) {
  // Held back, then let through at once: the kernel hands standard signals
  // over lowest number first, so that is the first that came.
  const struct {
    int lower;
    int higher;
  } kCases[] = {{SIGUSR1, SIGTERM}, {SIGHUP, SIGALRM}, {SIGTERM, SIGXCPU}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.lower) + " with " + std::to_string(c.higher));
    const int end = InChild([&c] {
      DeferTerminationSignals();
      sigset_t both;
      sigemptyset(&both);
      sigaddset(&both, c.lower);
      sigaddset(&both, c.higher);
      sigprocmask(SIG_BLOCK, &both, nullptr);
      raise(c.higher);
      raise(c.lower);
      sigprocmask(SIG_UNBLOCK, &both, nullptr);
      if (PendingTerminationSignal() != c.lower) return 1;
      EndByPendingSignal();
      return 2;
    });
    EXPECT_EQ(end, 128 + c.lower);
  }
}

TEST(DeferredSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
  const int end = InChild([] {
    signal(SIGUSR1, SIG_IGN);
    DeferTerminationSignals();
    raise(SIGUSR1);
    return PendingTerminationSignal() == 0 ? 0 : 1;
  });
  EXPECT_EQ(end, 0);
}

TEST(DeferredSignalsTest, EndingBySigxcpuLeavesNoCoreFile) {
  const int end = InChild([] {
    DeferTerminationSignals();
    raise(SIGXCPU);
    EndByPendingSignal();
    return 2;
  });
  // A core dump would show in the status; the limit was set to 0 first.
  const pid_t pid = fork();
  if (pid == 0) {
    DeferTerminationSignals();
    raise(SIGXCPU);
    EndByPendingSignal();
    _exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(end, 128 + SIGXCPU);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(WCOREDUMP(status));
}

}  // namespace
}  // namespace nicktool
