// SPDX-License-Identifier: MIT
// The deferred signals: which are deferred, that one ignored at start stays
// ignored, and that the first of several is the one the run ends by. Each
// case runs in a child process, since dispositions are process-wide.
#include "platform/posix/posix_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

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
    const ChildEnd end = RunInChild([signo] {
      DeferTerminationSignals();
      raise(signo);
      if (PendingTerminationSignal() != signo) return 1;
      EndByPendingSignal();
      return 2;
    });
    EXPECT_EQ(end.signal, signo);
  }
}

TEST(DeferredSignalsTest, TheFirstOfSeveralSignalsIsTheOneTheRunEndsBy) {
  const struct {
    int first;
    int second;
  } kCases[] = {{SIGUSR1, SIGTERM}, {SIGTERM, SIGHUP}, {SIGALRM, SIGUSR2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    const ChildEnd end = RunInChild([&c] {
      DeferTerminationSignals();
      raise(c.first);
      raise(c.second);
      EndByPendingSignal();
      return 2;
    });
    EXPECT_EQ(end.signal, c.first);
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
    const ChildEnd end = RunInChild([&c] {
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
    EXPECT_EQ(end.signal, c.lower);
  }
}

TEST(DeferredSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
  const ChildEnd end = RunInChild([] {
    signal(SIGUSR1, SIG_IGN);
    DeferTerminationSignals();
    raise(SIGUSR1);
    return PendingTerminationSignal() == 0 ? 0 : 1;
  });
  EXPECT_EQ(end.exit_status, 0);
}

TEST(DeferredSignalsTest, EndingBySigxcpuLeavesNoCoreFile) {
  const ChildEnd end = RunInChild([] {
    DeferTerminationSignals();
    raise(SIGXCPU);
    EndByPendingSignal();
    return 2;
  });
  // A core dump would show in the status; the limit was set to 0 first.
  EXPECT_EQ(end.signal, SIGXCPU);
  EXPECT_FALSE(end.core_dumped);
}

}  // namespace
}  // namespace nicktool
