// SPDX-License-Identifier: MIT
// The real system of a POSIX machine, facet by facet: the clock, the file
// system, the process and its signals, each a class of its own beside the
// terminal (posix_terminal.h), and the platform object that holds one of
// each for the run.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_terminal.h"
#include "platform/posix/posix_terminal_state.h"
#include "platform/system.h"

namespace nicktool {

// The monotonic clock, nanosleep, and the continues after a stop that
// `state` (which outlives this) counts.
class PosixClock final : public Clock {
 public:
  explicit PosixClock(const PosixTerminalState& state)
      : state_(state), resumes_seen_(state.resumes()) {}

  int64_t NowNs() override;
  void Pause(int64_t ns) override;
  // Since the last call, or since this clock was made.
  bool ResumedSinceLastAsked() override;

 private:
  const PosixTerminalState& state_;
  int resumes_seen_;
};

// Files through descriptors (posix_directory.h) and the account database.
class PosixFileSystem final : public FileSystem {
 public:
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
};

// The deferred termination signals (posix_signals.h); the end puts the
// terminal's settings back through `state`, which outlives this.
class PosixProcess final : public Process {
 public:
  explicit PosixProcess(PosixTerminalState& state) : state_(state) {}

  bool TerminationPending() override;
  void EndByTermination() override;
  void Finish() override;

 private:
  PosixTerminalState& state_;
};

class PosixSystem final : public Platform {
 public:
  // Takes the command line from `argv`, reads the terminal's state,
  // ignores, for the rest of the run, the signals that must not stop it
  // halfway through its work, and defers hang-up and termination signals to
  // the program's next look at them (posix_signals.h). MakeSystem has opened
  // any closed standard stream on /dev/null before.
  PosixSystem(int argc, char** argv);

  System Facets() override {
    return {terminal_, terminal_, clock_, files_, process_, command_line_};
  }

 private:
  RawCommandLine command_line_;
  PosixTerminalState terminal_state_;
  PosixTerminal terminal_;
  PosixClock clock_;
  PosixFileSystem files_;
  PosixProcess process_;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_SYSTEM_H_
