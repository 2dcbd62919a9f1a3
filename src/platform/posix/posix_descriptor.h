// SPDX-License-Identifier: MIT
// What the POSIX directories, entries and files share: a descriptor closed
// when it goes, a name as the system calls take it, the error a call just
// gave, what a stat says, and the open that keeps only a regular file.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_DESCRIPTOR_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_DESCRIPTOR_H_

#include <limits.h>
#include <sys/stat.h>

#include <string_view>

#include "platform/file.h"
#include "platform/io_result.h"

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

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_DESCRIPTOR_H_
