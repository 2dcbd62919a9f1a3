// SPDX-License-Identifier: MIT
// The signals ignored for the whole run, standard descriptors and deferred
// termination signals.
#include "platform/posix/posix_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace nicktool {

namespace {

volatile sig_atomic_t g_pending_signal = 0;

void NoteSignal(int signo) {
  // The first signal is the one the program ends by.
  if (g_pending_signal == 0) g_pending_signal = signo;
}

}  // namespace

void IgnoreSignalsThatMustNotStopTheRun() {
  for (int signo : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    signal(signo, SIG_IGN);
  }
}

void OpenMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is `fd` itself, the ones below it being
    // open by now.
    const int opened = open(
        "/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

namespace {

// The signals whose default action ends the process and which a program
// may catch, the real-time ones aside. SIGINT, SIGQUIT, SIGPIPE and
// SIGXFSZ are ignored instead; program faults (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS) are left as found.
constexpr int kDeferred[] = {
    SIGHUP,    SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Every deferred signal, the real-time ones too.
sigset_t DeferredSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kDeferred) sigaddset(&set, signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) sigaddset(&set, signo);
  return set;
}

void Defer(int signo, const sigset_t& deferred) {
  struct sigaction old {};
  if (sigaction(signo, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
    return;  // ignored by whoever started us: so it stays
  }
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  // The others wait while one is noted. Several pending at once are each
  // given a handler frame before any runs, the last one innermost; without
  // the mask that last one would run first and take the place of the one
  // handed over first.
  action.sa_mask = deferred;
  // No SA_RESTART: a blocking wait for a key returns, so it can look at
  // the flag.
  action.sa_flags = 0;
  sigaction(signo, &action, nullptr);
}

}  // namespace

void DeferTerminationSignals() {
  const sigset_t deferred = DeferredSet();
  for (int signo : kDeferred) Defer(signo, deferred);
  // The real-time signals, as the C library numbers them at run time (it
  // keeps a few below SIGRTMIN for itself).
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
    Defer(signo, deferred);
  }
}

int PendingTerminationSignal() { return g_pending_signal; }

void EndByPendingSignal() {
  const int signo = g_pending_signal;
  if (signo == 0) return;
  // A signal whose default action dumps core (SIGXCPU) must not leave a
  // core file holding user records behind.
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  signal(signo, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signo);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signo);
  _exit(128 + signo);  // not reached: the default action ends the process
}

}  // namespace nicktool
