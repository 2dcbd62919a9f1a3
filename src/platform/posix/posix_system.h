// SPDX-License-Identifier: MIT
// The real system of a POSIX machine, every facet of it: the terminal,
// files, clock and signals.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_terminal.h"
#include "platform/system.h"

namespace nicktool {

class PosixSystem final : public Platform,
                          public Console,
                          public Keyboard,
                          public Clock,
                          public FileSystem,
                          public Process {
 public:
  // Takes the command line from `argv`, reads the terminal's state,
  // ignores, for the rest of the run, the signals that must not stop it
  // halfway through its work, and defers hang-up and termination signals to
  // the program's next look at them (posix_signals.h). MakeSystem has opened
  // any closed standard stream on /dev/null before.
  PosixSystem(int argc, char** argv);
  ~PosixSystem() override;

  System Facets() override {
    return {*this, *this, *this, *this, *this, command_line_};
  }

  // Console: standard output.
  bool StdoutRedirected() override { return terminal_.stdout_redirected(); }
  int LineWidth() override { return terminal_.width(); }
  GlyphForm Glyphs() override {
    return utf8_ ? GlyphForm::kUtf8 : GlyphForm::kQuestionMark;
  }
  size_t Write(std::string_view bytes) override;
  size_t WriteAtOnce(std::string_view bytes) override;
  void WriteError(std::string_view bytes) override;

  // Keyboard: the terminal on standard input.
  bool StdinRedirected() override { return terminal_.stdin_redirected(); }
  bool BeginKeyPoll() override { return terminal_.EnterKeyMode(); }
  void EndKeyPoll() override { terminal_.LeaveKeyMode(); }
  KeyPoll PollKey(int64_t wait_ns) override {
    return terminal_.PollKey(wait_ns);
  }
  void DropTypedAhead() override { terminal_.DropTypedAhead(); }

  // Clock: the monotonic clock, nanosleep and SIGCONT.
  int64_t NowNs() override;
  void Pause(int64_t ns) override;
  bool ResumedSinceLastAsked() override {
    return terminal_.ResumedSinceLastAsked();
  }

  // FileSystem.
  Result<std::unique_ptr<Directory>> OpenStart(std::string_view path,
                                               std::string_view* rest) override;
  size_t RootLength(std::string_view path) override {
    return !path.empty() && path.front() == '/' ? 1 : 0;
  }
  int64_t CurrentUser() override;
  std::optional<std::vector<int64_t>> GroupsOf(int64_t user) override;
  std::optional<std::vector<int64_t>> MembersOf(int64_t group) override;
  std::optional<std::string> UserName(int64_t user) override;
  std::optional<std::string> GroupName(int64_t group) override;

  // Process: the deferred signals.
  bool TerminationPending() override;
  void EndByTermination() override;
  void Finish() override;

 private:
  RawCommandLine command_line_;
  PosixTerminal terminal_;
  bool utf8_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_
