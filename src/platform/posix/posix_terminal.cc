// SPDX-License-Identifier: MIT
// The POSIX terminal: writes to standard output and standard error, and
// single keys read with termios and poll. The single-key settings are put
// back on every way out (posix_terminal_state.h).
#include "platform/posix/posix_terminal.h"

#include <langinfo.h>
#include <limits.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/posix/posix_signals.h"

namespace nicktool {

namespace {

int ReadWidth(int fd) {
  struct winsize size {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 0;
}

}  // namespace

short PosixTerminal::WaitForInput(int64_t wait_ns) {
  struct pollfd fd {};
  fd.fd = streams_.input;
  fd.events = POLLIN;
  struct timespec timeout {};
  timeout.tv_sec = static_cast<time_t>(wait_ns / 1'000'000'000);
  timeout.tv_nsec = static_cast<long>(wait_ns % 1'000'000'000);
  const int rc = ppoll(&fd, 1, &timeout, nullptr);
  if (rc <= 0) return 0;
  return fd.revents;
}

PosixTerminal::PosixTerminal(PosixTerminalState& state, PosixStreams streams)
    : state_(state),
      streams_(streams),
      stdin_redirected_(!isatty(streams.input)),
      stdout_redirected_(!isatty(streams.output)) {
  const int width = stdout_redirected_ ? 0 : ReadWidth(streams.output);
  if (width > 0) width_ = width;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
}

size_t PosixTerminal::Write(std::string_view bytes) {
  // One write call: the console writer hands on its output in pieces of
  // many kilobytes, which a descriptor mostly takes whole. One cut short
  // (by a signal, while the reader was waited on) is handed back short, so
  // the caller looks at the signal before it goes on.
  const ssize_t wrote = write(streams_.output, bytes.data(), bytes.size());
  if (wrote < 0 && errno == EINTR) return 0;
  // Nobody is reading; the work goes on regardless.
  if (wrote <= 0) return bytes.size();
  return static_cast<size_t>(wrote);
}

size_t PosixTerminal::WriteAtOnce(std::string_view bytes) {
  // What the reader can take without a wait goes, a pipe's atomic amount
  // at a time, for as long as the descriptor says it takes more.
  size_t done = 0;
  while (done < bytes.size()) {
    struct pollfd out {};
    out.fd = streams_.output;
    out.events = POLLOUT;
    if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return done;
    const ssize_t wrote =
        write(streams_.output, bytes.data() + done,
              std::min<size_t>(bytes.size() - done, PIPE_BUF));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return bytes.size();
    done += static_cast<size_t>(wrote);
  }
  return done;
}

void PosixTerminal::WriteError(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(streams_.error, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR && PendingTerminationSignal() == 0) {
      continue;
    }
    if (wrote <= 0) return;  // nobody is reading, or a signal ends the run
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
}

bool PosixTerminal::BeginKeyPoll() {
  if (stdin_redirected_ || state_.switched()) return false;
  struct termios saved {};
  if (tcgetattr(streams_.input, &saved) != 0) return false;
  struct termios keys = saved;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keys.c_iflag &= ~static_cast<tcflag_t>(IXON);
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  state_.SwitchTo(streams_.input, saved, keys);
  return true;
}

void PosixTerminal::EndKeyPoll() { state_.PutBack(); }

void PosixTerminal::ConsumeRestOfKey() {
  // The bytes of one key's sequence arrive together; wait a moment for
  // stragglers, then drop whatever is left.
  char byte;
  while ((WaitForInput(30'000'000) & POLLIN) != 0 &&
         read(streams_.input, &byte, 1) == 1) {
  }
  tcflush(streams_.input, TCIFLUSH);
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
    got = read(streams_.input, &byte, 1);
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
  if (!stdin_redirected_) tcflush(streams_.input, TCIFLUSH);
}

}  // namespace nicktool
