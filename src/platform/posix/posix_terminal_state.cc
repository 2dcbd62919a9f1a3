// SPDX-License-Identifier: MIT
// The terminal settings the run switches and puts back, and the SIGCONT
// handler that sets them again and counts the continues.
#include "platform/posix/posix_terminal_state.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace nicktool {

namespace {

// What the SIGCONT handler needs: whether the single-key settings are on,
// what they are, and the terminal they are for.
volatile sig_atomic_t g_restore_pending = 0;
struct termios g_key_mode_for_signal {};
volatile sig_atomic_t g_key_mode_fd = STDIN_FILENO;

// How many times the process was continued after a stop.
volatile sig_atomic_t g_resumes = 0;

void ResumeKeyMode(int) {
  const int saved_errno = errno;
  g_resumes = g_resumes + 1;
  if (g_restore_pending) {
    tcsetattr(g_key_mode_fd, TCSANOW, &g_key_mode_for_signal);
  }
  errno = saved_errno;
}

}  // namespace

// The termination signals are deferred (posix_signals.h) and the terminal
// is put back by the run's own end; SIGCONT sets single keys again and is
// counted, so that the abort window can start again after a stop.
PosixTerminalState::PosixTerminalState() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = ResumeKeyMode;
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
}

PosixTerminalState::~PosixTerminalState() { PutBack(); }

void PosixTerminalState::SwitchTo(int fd, const struct termios& saved,
                                  const struct termios& keys) {
  fd_ = fd;
  saved_ = saved;
  g_key_mode_for_signal = keys;
  g_key_mode_fd = fd;
  g_restore_pending = 1;
  switched_ = true;
  tcsetattr(fd, TCSANOW, &keys);
}

void PosixTerminalState::PutBack() {
  if (!switched_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  switched_ = false;
  g_restore_pending = 0;
}

int PosixTerminalState::resumes() const { return g_resumes; }

}  // namespace nicktool
