// SPDX-License-Identifier: MIT
// The POSIX System: standard output, the monotonic clock, and the file and
// terminal pieces put together.
#include "platform/posix/posix_system.h"

#include <langinfo.h>
#include <limits.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "platform/command_arguments.h"
#include "platform/posix/posix_directory.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_signals.h"

namespace nicktool {

std::string_view NativeLineEnd() { return "\n"; }

std::unique_ptr<System> MakeSystem(int argc, char** argv) {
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

void PosixSystem::Write(std::string_view bytes) {
  // The console writer hands on its output in pieces of many kilobytes,
  // each in as few write calls as the descriptor takes.
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    size_t piece = left;
    if (PendingTerminationSignal() != 0) {
      // The run is ending by a signal: a reader that takes nothing (a full
      // pipe) must not hold it up. Only what can go out at once is
      // written, a pipe's atomic amount at a time; the rest is dropped.
      struct pollfd out {};
      out.fd = STDOUT_FILENO;
      out.events = POLLOUT;
      if (dropping_ || poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) {
        // Nothing after what is dropped goes out either, so what the
        // reader got is the listing's start.
        dropping_ = true;
        return;
      }
      piece = std::min<size_t>(left, PIPE_BUF);
    }
    const ssize_t done = write(STDOUT_FILENO, data, piece);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;  // nobody is reading; the work goes on regardless
    data += done;
    left -= static_cast<size_t>(done);
  }
}

void PosixSystem::BeginKeyPoll() { terminal_.EnterKeyMode(); }

KeyPoll PosixSystem::PollKey(int64_t wait_ns) {
  return terminal_.PollKey(wait_ns);
}

void PosixSystem::WaitForAnyKey() { terminal_.WaitForAnyKey(); }

int64_t PosixSystem::NowNs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::unique_ptr<Directory> PosixSystem::OpenStart(std::string_view path,
                                                  std::string_view* rest) {
  return OpenStartDirectory(path, rest);
}

int64_t PosixSystem::CurrentUser() { return static_cast<int64_t>(geteuid()); }

std::optional<std::vector<int64_t>> PosixSystem::GroupsOf(int64_t user) {
  if (user < 0) return std::nullopt;
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> text(4096);
  int rc;
  while ((rc = getpwuid_r(static_cast<uid_t>(user), &entry, text.data(),
                          text.size(), &found)) == ERANGE &&
         text.size() < (1u << 20)) {
    text.resize(text.size() * 2);
  }
  if (rc != 0 || found == nullptr) return std::nullopt;
  std::vector<gid_t> groups(64);
  for (;;) {
    int count = static_cast<int>(groups.size());
    if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) >=
        0) {
      groups.resize(static_cast<size_t>(count));
      break;
    }
    if (count <= static_cast<int>(groups.size()) || count > 65536) {
      return std::nullopt;
    }
    groups.resize(static_cast<size_t>(count));
  }
  return std::vector<int64_t>(groups.begin(), groups.end());
}

bool PosixSystem::TerminationPending() {
  return PendingTerminationSignal() != 0;
}

void PosixSystem::EndByTermination() { EndByPendingSignal(); }

void PosixSystem::Finish() { terminal_.LeaveKeyMode(); }

}  // namespace nicktool
