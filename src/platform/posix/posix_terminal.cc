// SPDX-License-Identifier: MIT
// Terminal handling with termios. The single-key settings are set again when
// the run is resumed after a stop (the shell has put the terminal back into
// line mode by then); the saved ones are put back on every way out.
#include "platform/posix/posix_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace nicktool {

namespace {

// What the SIGCONT handler needs: whether the single-key mode is on, and
// its settings.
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

// The termination signals are deferred (posix_signals.h) and the terminal
// is restored by the run's own end; SIGCONT sets single keys again and is
// counted, so that the abort window can start again after a stop.
void CatchTerminalSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = ResumeKeyMode;
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
}

int ReadWidth(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 0;
}

// Waits up to `wait_ns` for standard input; returns poll's revents, 0 when
// nothing came.
short WaitForInput(int64_t wait_ns) {
  struct pollfd fd {};
  fd.fd = STDIN_FILENO;
  fd.events = POLLIN;
  struct timespec timeout {};
  timeout.tv_sec = static_cast<time_t>(wait_ns / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(wait_ns % 1'000'000'000);
  const int rc = ppoll(&fd, 1, &timeout, nullptr);
  if (rc <= 0) return 0;
  return fd.revents;
}

}  // namespace

PosixTerminal::PosixTerminal()
    : stdin_redirected_(!isatty(STDIN_FILENO)),
      stdout_redirected_(!isatty(STDOUT_FILENO)) {
  // Redirected output keeps 80 columns, so a saved listing does not depend
  // on the window it was started from.
  const int width = stdout_redirected_ ? 0 : ReadWidth(STDOUT_FILENO);
  if (width > 0) width_ = width;
  CatchTerminalSignals();
}

PosixTerminal::~PosixTerminal() { LeaveKeyMode(); }

bool PosixTerminal::ResumedSinceLastAsked() {
  const sig_atomic_t now = g_resumes;
  const bool resumed = now != resumes_seen_;
  resumes_seen_ = now;
  return resumed;
}

bool PosixTerminal::EnterKeyMode() {
  if (stdin_redirected_ || key_mode_on()) return false;
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
  struct termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_key_mode_for_signal = raw;
  g_restore_pending = 1;
  key_mode_ = true;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  return true;
}

void PosixTerminal::LeaveKeyMode() {
  if (!key_mode_on()) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  key_mode_ = false;
  g_restore_pending = 0;
}

void PosixTerminal::ConsumeRestOfKey() {
  // The bytes of one key's sequence arrive together; wait a moment for
  // stragglers, then drop whatever is left.
  char byte;
  while ((WaitForInput(30'000'000) & POLLIN) != 0 &&
         read(STDIN_FILENO, &byte, 1) == 1) {
  }
  tcflush(STDIN_FILENO, TCIFLUSH);
}

KeyPoll PosixTerminal::PollKey(int64_t wait_ns) {
  const short events = WaitForInput(wait_ns);
  if (events == 0) return KeyPoll::kNone;
  if ((events & POLLNVAL) != 0) return KeyPoll::kEndOfInput;
  // A terminal that hung up or failed gives no more keys.
  if (!stdin_redirected_ && (events & (POLLHUP | POLLERR)) != 0) {
    return KeyPoll::kEndOfInput;
  }
  char byte;
  ssize_t got;
  do {
    got = read(STDIN_FILENO, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) {
    if (!stdin_redirected_) ConsumeRestOfKey();
    return KeyPoll::kKey;
  }
  if (got < 0 && errno == EAGAIN) return KeyPoll::kNone;
  // A terminal in single-key mode answers 0 when the byte it showed was
  // taken by another reader first: no key yet, not the input's end (a
  // hang-up shows as POLLHUP above).
  if (got == 0 && !stdin_redirected_) return KeyPoll::kNone;
  return KeyPoll::kEndOfInput;
}

void PosixTerminal::DropTypedAhead() {
  if (!stdin_redirected_) tcflush(STDIN_FILENO, TCIFLUSH);
}

}  // namespace nicktool
