// SPDX-License-Identifier: MIT
// The System of a POSIX machine: the real terminal, files and clock.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_terminal.h"
#include "platform/system.h"

namespace nicktool {

class PosixSystem final : public System {
 public:
  // Takes the command line from `argv`, reads the terminal's state,
  // ignores, for the rest of the run, the signals that must not stop it
  // halfway through its work, and defers hang-up and termination signals to
  // the program's next look at them (posix_signals.h). MakeSystem has opened
  // any closed standard stream on /dev/null before.
  PosixSystem(int argc, char** argv);
  ~PosixSystem() override;

  RawCommandLine CommandLine() override { return command_line_; }
  bool StdoutRedirected() override { return terminal_.stdout_redirected(); }
  bool StdinRedirected() override { return terminal_.stdin_redirected(); }
  int LineWidth() override { return terminal_.width(); }
  bool ConsoleUtf8() override { return utf8_; }
  void Write(std::string_view bytes) override;
  void BeginKeyPoll() override;
  void EndKeyPoll() override { terminal_.LeaveKeyMode(); }
  KeyPoll PollKey(int64_t wait_ns) override;
  void WaitForAnyKey() override;
  bool ResumedSinceLastAsked() override {
    return terminal_.ResumedSinceLastAsked();
  }
  int64_t NowNs() override;
  size_t RootLength(std::string_view path) override {
    return !path.empty() && path.front() == '/' ? 1 : 0;
  }
  std::unique_ptr<Directory> OpenStart(std::string_view path,
                                       std::string_view* rest) override;
  int64_t CurrentUser() override;
  std::optional<std::vector<int64_t>> GroupsOf(int64_t user) override;
  bool TerminationPending() override;
  void EndByTermination() override;
  void Finish() override;

 private:
  RawCommandLine command_line_;
  // Output has been dropped while the run ends by a signal.
  bool dropping_ = false;
  PosixTerminal terminal_;
  bool utf8_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_
