// SPDX-License-Identifier: MIT
// Terminal handling with termios. The saved settings are also put back if a
// termination signal arrives while keys are being read.
#include "platform/posix/posix_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace nicktool {

namespace {

// What a signal handler needs to restore the terminal.
volatile sig_atomic_t g_restore_pending = 0;
struct termios g_saved_for_signal {};

void RestoreOnSignal(int signo) {
  if (g_restore_pending) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_for_signal);
  signal(signo, SIG_DFL);
  raise(signo);
}

void CatchTerminationSignals() {
  for (int signo : {SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = RestoreOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
  }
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

void Sleep(int64_t ns) {
  struct timespec delay {};
  delay.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  delay.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

}  // namespace

PosixTerminal::PosixTerminal()
    : stdin_redirected_(!isatty(STDIN_FILENO)),
      stdout_redirected_(!isatty(STDOUT_FILENO)) {
  // Redirected output keeps 80 columns, so a saved listing does not depend
  // on the window it was started from.
  const int width = stdout_redirected_ ? 0 : ReadWidth(STDOUT_FILENO);
  if (width > 0) width_ = width;
  CatchTerminationSignals();
}

PosixTerminal::~PosixTerminal() { LeaveKeyMode(); }

void PosixTerminal::EnterKeyMode() {
  if (stdin_redirected_ || key_mode_on()) return;
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  g_saved_for_signal = saved_;
  g_restore_pending = 1;
  struct termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  key_mode_ = true;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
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
  return KeyPoll::kEndOfInput;
}

void PosixTerminal::WaitForAnyKey() {
  if (stdin_redirected_) return;
  const bool was_in_key_mode = key_mode_on();
  EnterKeyMode();
  struct termios blocking {};
  if (tcgetattr(STDIN_FILENO, &blocking) == 0) {
    blocking.c_cc[VMIN] = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &blocking);
  }
  // The prompt is showing: a short pause, then the keys typed so far
  // (during the pause too) are dropped, and the next key is waited for.
  Sleep(200'000'000);
  tcflush(STDIN_FILENO, TCIFLUSH);
  char byte;
  ssize_t got;
  do {
    got = read(STDIN_FILENO, &byte, 1);
  } while (got < 0 && errno == EINTR);
  if (got == 1) ConsumeRestOfKey();
  if (!was_in_key_mode) LeaveKeyMode();
}

}  // namespace nicktool
