// SPDX-License-Identifier: MIT
// Runs a program in a pseudo-terminal for the tests of what it shows and
// reads on a real console: a chosen window size and environment, output read
// with a timeout, keys sent, and the terminal's settings looked at.
#ifndef NICKTOOL_TESTS_SUPPORT_PTY_SESSION_H_
#define NICKTOOL_TESTS_SUPPORT_PTY_SESSION_H_

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nicktool {

struct PtyOptions {
  unsigned short columns = 80;
  unsigned short rows = 25;
  // The working directory; the test's own when empty.
  std::string cwd;
  // The child's whole environment, "NAME=value".
  std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                  "TERM=dumb"};
};

// One child process whose standard input, output and error are the slave
// side of a fresh pseudo-terminal, which is also its controlling terminal.
// The session keeps its own handle on the slave side, so the terminal's
// settings and any input left unread can still be looked at after the child
// has exited. A child still running when the session ends is killed.
class PtySession final {
 public:
  // Starts `program` with `args`; the nicktool binary through
  // NicktoolCommand(), as RunProgramBinary does.
  PtySession(const std::string& program, const std::vector<std::string>& args,
             const PtyOptions& options = {});
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession();

  // False when the terminal or the child could not be set up (the test has
  // then been failed already).
  bool started() const { return pid_ > 0; }

  // Everything the child has written so far, as the terminal passed it on
  // (with its usual output processing, so a line end arrives as "\r\r\n").
  const std::string& output() const { return output_; }

  // Reads output until `text` has appeared in it or `timeout_ms` has passed;
  // true when it appeared.
  bool WaitForOutput(std::string_view text, int timeout_ms);

  // Reads output until `done` holds for the terminal's current settings or
  // `timeout_ms` has passed; true when it held. When `unmet_at_ms` is given
  // it is set to the MonotonicMs() (support/monotonic_clock.h) taken just
  // before the last look at the settings that found `done` not holding, so the
  // change came after that moment; -1 when `done` held at the first look.
  bool WaitForSettings(const std::function<bool(const termios&)>& done,
                       int timeout_ms, int64_t* unmet_at_ms = nullptr);

  // Types `bytes` at the terminal.
  void Send(std::string_view bytes);

  // Reads output until the child exits or `timeout_ms` has passed; true when
  // it exited. Then reads what is left of its output.
  bool WaitForExit(int timeout_ms);

  // The exit status once the child has exited normally; -1 otherwise.
  int exit_status() const { return exit_status_; }

  // The terminal's settings now, and as they were before the child started.
  termios Settings() const;
  const termios& initial_settings() const { return initial_settings_; }

  // The child's process id, for sending it signals.
  pid_t pid() const { return pid_; }

  // Changes the terminal's settings, as a shell does when it takes the
  // terminal back from a stopped job.
  void SetSettings(const termios& settings);

  // Takes whatever input is waiting on the terminal unread; call it only
  // after the child has exited. Leaves the settings changed.
  std::string TakeUnreadInput();

 private:
  // Reads what output arrives within `timeout_ms`.
  void ReadOutput(int timeout_ms);
  // Notes the child's exit if it has happened.
  bool Reap();

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int exit_status_ = -1;
  std::string output_;
  termios initial_settings_{};
};

// Whether two sets of terminal settings are the same in every flag, every
// control character and both speeds.
bool SameSettings(const termios& a, const termios& b);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_PTY_SESSION_H_
