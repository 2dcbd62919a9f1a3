// SPDX-License-Identifier: MIT
// The POSIX system: the monotonic clock, the file system's start and the
// account database, the process's signals, and the facets put together.
#include "platform/posix/posix_system.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/command_arguments.h"
#include "platform/posix/posix_accounts.h"
#include "platform/posix/posix_directory.h"
#include "platform/posix/posix_signals.h"

namespace nicktool {

std::string_view NativeLineEnd() { return "\n"; }

std::unique_ptr<Platform> MakeSystem(int argc, char** argv) {
  // Before anything is opened: a closed standard stream would otherwise be
  // the next file opened, and the listing would be written into it.
  OpenMissingStandardStreams();
  return std::make_unique<PosixSystem>(argc, argv);
}

PosixSystem::PosixSystem(int argc, char** argv)
    : command_line_(CommandLineFromArguments(
          std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))),
      terminal_(terminal_state_),
      clock_(terminal_state_),
      process_(terminal_state_) {
  IgnoreSignalsThatMustNotStopTheRun();
  DeferTerminationSignals();
}

int64_t PosixClock::NowNs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void PosixClock::Pause(int64_t ns) {
  struct timespec delay {};
  delay.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  delay.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR &&
         PendingTerminationSignal() == 0) {
  }
}

bool PosixClock::ResumedSinceLastAsked() {
  const int now = state_.resumes();
  const bool resumed = now != resumes_seen_;
  resumes_seen_ = now;
  return resumed;
}

Result<std::unique_ptr<Directory>> PosixFileSystem::OpenStart(
    std::string_view path, std::string_view* rest) {
  return OpenStartDirectory(path, rest);
}

int64_t PosixFileSystem::CurrentUser() {
  return static_cast<int64_t>(geteuid());
}

std::optional<std::vector<int64_t>> PosixFileSystem::GroupsOf(int64_t user) {
  return GroupsOfUser(user);
}

std::optional<std::vector<int64_t>> PosixFileSystem::MembersOf(int64_t group) {
  return MembersOfGroup(group);
}

std::optional<std::string> PosixFileSystem::UserName(int64_t user) {
  return NameOfUser(user);
}

std::optional<std::string> PosixFileSystem::GroupName(int64_t group) {
  return NameOfGroup(group);
}

bool PosixProcess::TerminationPending() {
  return PendingTerminationSignal() != 0;
}

void PosixProcess::EndByTermination() { EndByPendingSignal(); }

void PosixProcess::Finish() { state_.PutBack(); }

}  // namespace nicktool
