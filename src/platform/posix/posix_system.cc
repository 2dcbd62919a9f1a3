// SPDX-License-Identifier: MIT
// The POSIX system: standard output, the monotonic clock, and the file,
// terminal and signal pieces put together.
#include "platform/posix/posix_system.h"

#include <langinfo.h>
#include <limits.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "platform/command_arguments.h"
#include "platform/posix/posix_accounts.h"
#include "platform/posix/posix_directory.h"
#include "platform/posix/posix_file.h"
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
          std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
  IgnoreSignalsThatMustNotStopTheRun();
  DeferTerminationSignals();
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }
}

PosixSystem::~PosixSystem() { Finish(); }

size_t PosixSystem::Write(std::string_view bytes) {
  // One write call: the console writer hands on its output in pieces of
  // many kilobytes, which a descriptor mostly takes whole. One cut short
  // (by a signal, while the reader was waited on) is handed back short, so
  // the caller looks at the signal before it goes on.
  const ssize_t wrote = write(STDOUT_FILENO, bytes.data(), bytes.size());
  if (wrote < 0 && errno == EINTR) return 0;
  // Nobody is reading; the work goes on regardless.
  if (wrote <= 0) return bytes.size();
  return static_cast<size_t>(wrote);
}

size_t PosixSystem::WriteAtOnce(std::string_view bytes) {
  // What the reader can take without a wait goes, a pipe's atomic amount
  // at a time, for as long as the descriptor says it takes more.
  size_t done = 0;
  while (done < bytes.size()) {
    struct pollfd out {};
    out.fd = STDOUT_FILENO;
    out.events = POLLOUT;
    if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return done;
    const ssize_t wrote =
        write(STDOUT_FILENO, bytes.data() + done,
              std::min<size_t>(bytes.size() - done, PIPE_BUF));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return bytes.size();
    done += static_cast<size_t>(wrote);
  }
  return done;
}

void PosixSystem::WriteError(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR && PendingTerminationSignal() == 0) {
      continue;
    }
    if (wrote <= 0) return;  // nobody is reading, or a signal ends the run
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
}

int64_t PosixSystem::NowNs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void PosixSystem::Pause(int64_t ns) {
  struct timespec delay {};
  delay.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  delay.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR &&
         PendingTerminationSignal() == 0) {
  }
}

Result<std::unique_ptr<Directory>> PosixSystem::OpenStart(
    std::string_view path, std::string_view* rest) {
  return OpenStartDirectory(path, rest);
}

int64_t PosixSystem::CurrentUser() { return static_cast<int64_t>(geteuid()); }

std::optional<std::vector<int64_t>> PosixSystem::GroupsOf(int64_t user) {
  return GroupsOfUser(user);
}

std::optional<std::vector<int64_t>> PosixSystem::MembersOf(int64_t group) {
  return MembersOfGroup(group);
}

std::optional<std::string> PosixSystem::UserName(int64_t user) {
  return NameOfUser(user);
}

std::optional<std::string> PosixSystem::GroupName(int64_t group) {
  return NameOfGroup(group);
}

bool PosixSystem::TerminationPending() {
  return PendingTerminationSignal() != 0;
}

void PosixSystem::EndByTermination() { EndByPendingSignal(); }

void PosixSystem::Finish() { terminal_.LeaveKeyMode(); }

}  // namespace nicktool
