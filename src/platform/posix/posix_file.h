// SPDX-License-Identifier: MIT
// Files on a POSIX system, through descriptors: reads and writes at
// offsets, the editing lock, permissions; and the pieces the directories
// share with them (a name as the calls take it, what a stat says).
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_

#include <limits.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace nicktool {

// An open descriptor, closed when it goes out of scope.
class Descriptor final {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { (void)Reset(); }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; 0, or the error number close reported.
  int Reset();

 private:
  int fd_;
};

// A name in a directory as the system calls take it, held without taking
// memory (a name longer than any the system allows is made empty, which
// names nothing). Never failing here matters where a temporary file exists
// and must be renamed or removed.
class CName final {
 public:
  explicit CName(std::string_view name) {
    if (name.size() < sizeof text_) {
      name.copy(text_, name.size());
      text_[name.size()] = '\0';
    }
  }
  const char* c_str() const { return text_; }

 private:
  char text_[NAME_MAX + 1] = {};
};

// The error of the call `op` (on `path`, for a directory's call) that
// failed just now, as errno tells it.
IoError LastError(IoOp op, std::string_view path = {});

// What a stat of an entry or a descriptor says, for the seam.
EntryInfo InfoOf(const struct stat& st);

// What fstat says of `fd`; kMissing, with the error, where it fails.
EntryInfo InfoOfDescriptor(int fd);

// Opens `name` in `dir` without blocking on a pipe or a device, and keeps
// it only when it is a regular file (else kWrongKind); then reads and
// writes block again. Answers the descriptor.
Result<int> OpenRegularAt(int dir, std::string_view name, int flags);

class PosixFile final : public File {
 public:
  // Asked before a call interrupted by a signal (EINTR) is made again: true
  // ends the call with kEndedBySignal instead.
  using EndingPending = bool (*)();

  // Takes ownership of the open descriptor `fd`. An interrupted read or
  // copy ends when a deferred termination signal is pending
  // (PendingTerminationSignal), or, given `ending_pending`, when it says so.
  explicit PosixFile(int fd);
  PosixFile(int fd, EndingPending ending_pending)
      : fd_(fd), ending_pending_(ending_pending) {}

  Result<int64_t> ReadAt(int64_t offset, char* buf, int64_t n) override;
  Status WriteAt(int64_t offset, const char* data, int64_t n) override;
  Result<int64_t> Size() override;
  Status Truncate(int64_t length) override;
  Status Sync() override;
  EntryInfo Info() override;
  Status LockForEditing() override;
  Status SetOwner(int64_t owner) override;
  Status SetGroup(int64_t group) override;
  Status SetMode(uint32_t mode) override;
  Result<AccessListCopy> CopyAccessListFrom(File& source) override;
  Result<AccessListRead> ReadAccessList() override;
  Status SetAccessList(const std::vector<AccessEntry>& entries,
                       uint32_t mode) override;
  // Compares the entries a list adds to the permission bits (the owning
  // group's, and each named user's and group's); the owner's, the mask
  // and others' are the permission bits themselves.
  Result<AccessListMatch> MatchAccessList(File& source) override;
  Status Reserve(int64_t length) override;
  Status SyncFileSystem() override;
  Result<int64_t> CopyRangeFrom(File& source, int64_t offset,
                                int64_t n) override;
  Status Close() override;

  int fd() const { return fd_.get(); }

 private:
  Descriptor fd_;
  EndingPending ending_pending_;
  bool locked_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
