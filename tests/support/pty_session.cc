// SPDX-License-Identifier: MIT
// The pseudo-terminal session: openpty, then a child started with the slave
// side made its controlling terminal; the parent reads the master side.
#include "support/pty_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/monotonic_clock.h"
#include "support/spawn.h"
#include "support/subprocess.h"

namespace nicktool {

// Runs a program on a pseudo-terminal, so that a test can type at it, collect its output and look
// at its terminal settings. The constructor opens both sides and starts the child. The waiting
// methods keep calling ReadOutput, which gathers output in `output_` and keeps the child from
// blocking on a full terminal. Reap notes the child's end once, for WaitForExit and the destructor
// alike. The parent keeps the slave side open too, since settings and unread input are taken from
// it.
PtySession::PtySession(const std::string& program,
                       const std::vector<std::string>& args,
                       const PtyOptions& options) {
  struct winsize size {};
  size.ws_col = options.columns;
  size.ws_row = options.rows;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the child starts, so it holds the settings from before the program could change
  // them.
  initial_settings_ = Settings();

  pid_ = SpawnChild(CommandWords(program, args), options.env, [&] {
    close(master_);
    // A new session with the slave as its controlling terminal and as
    // standard input, output and error.
    const int slave = dup(slave_);
    // login_tty makes its argument descriptors 0 to 2 and closes the spare. The duplicate lacks
    // the close-on-exec flag set on `slave_`.
    if (slave < 0 || login_tty(slave) != 0) return false;
    return EnterDirectory(options.cwd);
  });
}

PtySession::~PtySession() {
  // Reap goes first because a child already collected must not be killed: its process number may
  // belong to another process by then.
  if (pid_ > 0 && !Reap()) KillChild(pid_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtySession::ReadOutput(int timeout_ms) {
  struct pollfd fd {};
  fd.fd = master_;
  fd.events = POLLIN;
  // A timeout, an interrupted poll and a hang-up with nothing to read all leave `output_` as it
  // was; callers loop and watch their own deadlines.
  if (poll(&fd, 1, timeout_ms) <= 0 || (fd.revents & POLLIN) == 0) return;
  char buf[4096];
  const ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) output_.append(buf, static_cast<size_t>(n));
}

bool PtySession::Reap() {
  // A child can be waited for only once, so later calls answer from the stored result.
  if (exited_) return true;
  const std::optional<ChildEnd> end = WaitForChild(pid_, false);
  if (!end) return false;
  exited_ = true;
  exit_status_ = end->exit_status;
  if (exit_status_ == 126 || exit_status_ == 127) {
    ADD_FAILURE() << "the child could not be started";
  }
  return true;
}

bool PtySession::WaitForOutput(std::string_view text, int timeout_ms) {
  const int64_t deadline = MonotonicMs() + timeout_ms;
  // Searches everything read so far, so text that came before the call counts, and so does text
  // split between two reads.
  while (output_.find(text) == std::string::npos) {
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    ReadOutput(static_cast<int>(std::min<int64_t>(left, 10)));
  }
  return true;
}

bool PtySession::WaitForSettings(
    const std::function<bool(const termios&)>& done, int timeout_ms,
    int64_t* unmet_at_ms) {
  const int64_t deadline = MonotonicMs() + timeout_ms;
  if (unmet_at_ms != nullptr) *unmet_at_ms = -1;
  while (true) {
    // The time is noted before the settings are read, so a change seen by a later look came after
    // `unmet_at_ms`.
    const int64_t look_at = MonotonicMs();
    if (done(Settings())) return true;
    if (unmet_at_ms != nullptr) *unmet_at_ms = look_at;
    // Checked after the look, so even a timeout of 0 looks once.
    if (MonotonicMs() >= deadline) return false;
    ReadOutput(2);
  }
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or the loop could spin without progress.
    if (n <= 0) {
      ADD_FAILURE() << "could not type at the terminal";
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool PtySession::WaitForExit(int timeout_ms) {
  if (pid_ <= 0) return false;
  const int64_t deadline = MonotonicMs() + timeout_ms;
  while (!Reap()) {
    if (MonotonicMs() >= deadline) return false;
    ReadOutput(10);
  }
  // What the child wrote last may still be on its way.
  size_t seen;
  // Reads until one wait of 20 ms brings nothing: after reads of 4096 and 904 bytes, a third,
  // empty one ends the loop.
  do {
    seen = output_.size();
    ReadOutput(20);
  } while (output_.size() != seen);
  return true;
}

termios PtySession::Settings() const {
  termios settings{};
  if (tcgetattr(slave_, &settings) != 0) {
    ADD_FAILURE() << "tcgetattr failed: " << std::strerror(errno);
  }
  return settings;
}

std::string PtySession::TakeUnreadInput() {
  // Input held back for an unfinished line is released by leaving
  // canonical mode; nothing then waits for more.
  termios raw = Settings();
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps the input already queued, which TCSAFLUSH would discard. The terminal stays in
  // this mode afterwards, so settings to be compared must be read before this call.
  tcsetattr(slave_, TCSANOW, &raw);
  std::string unread;
  char buf[256];
  ssize_t n;
  while ((n = read(slave_, buf, sizeof buf)) > 0) {
    unread.append(buf, static_cast<size_t>(n));
  }
  return unread;
}

void PtySession::SetSettings(const termios& settings) {
  tcsetattr(slave_, TCSANOW, &settings);
}

bool SameSettings(const termios& a, const termios& b) {
  // Compared field by field, since padding bytes within the structure could differ between equal
  // settings.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace nicktool
