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
// and what they are.
volatile sig_atomic_t g_restore_pending = 0;
struct termios g_key_mode_for_signal {};

// How many times the process was continued after a stop.
volatile sig_atomic_t g_resumes = 0;

void ResumeKeyMode(int) {
  const int saved_errno = errno;
  g_resumes = g_resumes + 1;
  if (g_restore_pending) {
    tcsetattr(STDIN_FILENO, TCSANOW, &g_key_mode_for_signal);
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

void PosixTerminalState::SwitchTo(const struct termios& saved,
                                  const struct termios& keys) {
  saved_ = saved;
  g_key_mode_for_signal = keys;
  g_restore_pending = 1;
  switched_ = true;
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

void PosixTerminalState::PutBack() {
  if (!switched_) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  switched_ = false;
  g_restore_pending = 0;
}

int PosixTerminalState::resumes() const { return g_resumes; }

}  // namespace nicktool
