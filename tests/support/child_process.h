// SPDX-License-Identifier: MIT
// A child process the test keeps talking to while it runs: output read as
// it comes, input written, signals sent at chosen moments or once it waits
// in a chosen place (a write to its full output pipe, a read), standard
// streams closed before it starts, SIGHUP ignored as nohup does.
#ifndef NICKTOOL_TESTS_SUPPORT_CHILD_PROCESS_H_
#define NICKTOOL_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/monotonic_clock.h"
#include "support/spawn.h"
#include "support/subprocess.h"

namespace nicktool {

struct ChildOptions {
  std::string cwd;  // the working directory
  // Standard input is a pipe that stays open (no data, no end) until
  // CloseInput(); with `close_stdin` the child starts with descriptor 0
  // closed instead, and with `close_stdout` with descriptor 1 closed.
  bool close_stdin = false;
  bool close_stdout = false;
  // The child starts with SIGHUP ignored, as under nohup.
  bool ignore_sighup = false;
};

class ChildProcess final {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const ChildOptions& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills a child still running and reaps it.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Standard output so far.
  const std::string& output() const { return result_.out; }

  // Reads output for `ms` milliseconds (or until the child closes it).
  void ReadFor(int ms);
  // Reads output until `text` has appeared in it or `timeout_ms` passed;
  // true when it appeared.
  bool WaitForOutput(std::string_view text, int timeout_ms = kGuardMs);
  // Reads nothing and waits until the child is held by its output: asleep
  // in a write to its standard output, a pipe that has no room left. True
  // once it is; false when the child ended first or `timeout_ms` passed.
  bool WaitUntilOutputStalls(int timeout_ms = kGuardMs);
  // Waits until the child is asleep in the kernel in a function whose name
  // holds `function` (as /proc/PID/wchan names it: "pipe_write",
  // "syslog"); true once it is, false when it ended first or `timeout_ms`
  // passed. Its output is read meanwhile.
  bool WaitUntilAsleepIn(std::string_view function, int timeout_ms = kGuardMs);
  // Waits until the signal `signo`, sent to the child, is no longer pending:
  // taken by a handler, or dropped as one the child ignores. True once it
  // is; false when the child ended first or `timeout_ms` passed. Its output
  // is read meanwhile.
  bool WaitUntilSignalTaken(int signo, int timeout_ms = kGuardMs);
  // Reads nothing and waits for the child's end; true once it has ended,
  // false when `timeout_ms` passed first.
  bool WaitForEnd(int timeout_ms = kGuardMs);
  // Writes to the child's standard input; closes it.
  void WriteInput(std::string_view bytes);
  void CloseInput();
  void Signal(int signo);
  // True when the child has not exited (it is reaped when it has).
  bool Running();

  // Reads all output, waits for the child's end and returns how it went.
  RunResult Finish();

 private:
  // Reads what comes within `ms`; false once both outputs are closed.
  bool ReadOnce(int ms);
  // Notes the child's end, once it has been reaped.
  void Note(const ChildEnd& end);
  // Whether the child is asleep in the kernel in a function whose name
  // holds `function`.
  bool AsleepIn(std::string_view function) const;
  // Whether the signal `signo` is pending for the child.
  bool SignalPending(int signo) const;
  // Whether the pipe of its standard output has no room for another write.
  bool OutputPipeFull() const;

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool reaped_ = false;
  RunResult result_;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_CHILD_PROCESS_H_
