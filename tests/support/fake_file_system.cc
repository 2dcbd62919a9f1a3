// SPDX-License-Identifier: MIT
// The fake file system's answers: each operation logged and answered as
// the test decided, its start directory, mounts and accounts.
#include "support/fake_file_system.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_disk.h"
#include "support/fake_files.h"

namespace nicktool {

FakeFileSystem::FakeFileSystem(FakeClock& clock, FakeProcess& process)
    : clock_(clock), process_(process) {}

std::unique_ptr<File> FakeFileSystem::Open(const std::string& name,
                                           OpenMode mode) {
  // Any error of the open becomes null. The directory handle is a temporary, which the file
  // outlives.
  return MakeFakeDirectory(*this, "")->OpenFile(name, mode).value_or(nullptr);
}

Answer FakeFileSystem::Step(Op op) {
  // The disk must start before anything is done at the first operation, so that the stage as set
  // up counts as synced.
  if (!disk_) StartDisk();
  const int64_t number = Log(op);
  // The crash comes before the test's hook, so changes the hook makes at this step are not in what
  // a kill leaves.
  if (crash_at == number) disk_->Crash(files);
  if (before_step) before_step(number);
  if (signal_at == number) process_.signal_came = true;
  // Operation numbers start at 1, so without the test for zero every operation would count as past
  // the crash.
  if (crash_at > 0 && number >= crash_at) return Unanswered();
  return Decide(op);
}

MountFacts FakeFileSystem::MountOf(const std::string& name, uint64_t volume) {
  const Answer answer = Step({.kind = OpKind::kMount, .name = name});
  MountFacts facts;
  // A refusal still tells the volume but leaves the table unread; other answers that are not kMade
  // leave the facts at their defaults.
  if (answer == Answer::kRefused) facts.id = volume;
  if (answer != Answer::kMade) return facts;
  facts.table = MountTable::kRead;
  facts.id = volume;
  if (auto it = fuse_mounts.find(volume); it != fuse_mounts.end()) {
    facts.fuse_mounter = it->second;
  }
  return facts;
}

Result<std::unique_ptr<Directory>> FakeFileSystem::OpenStart(
    std::string_view path, std::string_view* rest) {
  if (windows) return OpenWindowsStart(path, rest);
  // "/a/b" opens the root and leaves "a/b" to walk.
  const bool absolute = !path.empty() && path.front() == '/';
  *rest = absolute ? path.substr(1) : path;
  if (const Answer given =
          Step({.kind = OpKind::kStart, .name = absolute ? "/" : "."});
      given != Answer::kMade) {
    return Failure(IoOp::kOpenStart, given, path);
  }
  return MakeFakeDirectory(*this, absolute ? "/" : "");
}

IoError FakeFileSystem::WaitForTermination() {
  if (process_.signal_at_ns >= 0) {
    // The clock moves forward to the signal but never back, and it moves before the pending check
    // below.
    clock_.now_ns = std::max(clock_.now_ns, process_.signal_at_ns);
  }
  if (!process_.TerminationPending())
    return Failure(IoOp::kRead, Answer::kFailed);
  return IoError{
      .op = IoOp::kRead, .fault = IoFault::kEndedBySignal, .code = EINTR};
}

}  // namespace nicktool
