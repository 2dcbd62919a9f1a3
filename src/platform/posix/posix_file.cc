// SPDX-License-Identifier: MIT
// POSIX files through descriptors, with every system call's interruptions
// and short transfers handled: positioned reads and writes, lengths, syncs
// and the editing lock.
#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_access_list.h"
#include "platform/posix/posix_signals.h"

// File positions and sizes pass through off_t, and times through time_t:
// both must be 64 bits wide, or a user file past 2 GiB cannot be opened and
// a directory's entries cannot be read on a 32-bit system. The build asks
// for both (_FILE_OFFSET_BITS=64, _TIME_BITS=64); this fails the build
// where the C library did not give them.
static_assert(sizeof(off_t) >= 8 && sizeof(time_t) >= 8,
              "off_t and time_t must be 64 bits wide");

namespace nicktool {

namespace {

bool AnyTerminationPending() { return PendingTerminationSignal() != 0; }

}  // namespace

PosixFile::PosixFile(int fd)
    : fd_(fd), ending_pending_(AnyTerminationPending) {}

// A read from a file that waits (a /proc file, a network or FUSE file) is
// interrupted by a signal, since no handler restarts calls; one that ends
// the run ends the read too, or the run would wait on for ever.
Result<int64_t> PosixFile::ReadAt(int64_t offset, char* buf, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    const ssize_t done = pread(fd(), buf + got, static_cast<size_t>(n - got),
                               static_cast<off_t>(offset + got));
    if (done < 0) {
      const int code = errno;
      if (code == EINTR && !Ending()) continue;
      return IoError{
          .op = IoOp::kRead,
          .fault = code == EINTR ? IoFault::kEndedBySignal : IoFault::kFailed,
          .code = code,
          .offset = offset + got};
    }
    if (done == 0) break;
    got += done;
  }
  return got;
}

Status PosixFile::WriteAt(int64_t offset, const char* data, int64_t n) {
  int64_t put = 0;
  while (put < n) {
    const ssize_t done = pwrite(fd(), data + put, static_cast<size_t>(n - put),
                                static_cast<off_t>(offset + put));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A write that takes nothing and names no error: the device took no
      // more.
      return IoError{.op = IoOp::kWrite,
                     .code = done == 0 ? EIO : errno,
                     .offset = offset + put};
    }
    put += done;
  }
  return {};
}

Result<int64_t> PosixFile::Size() {
  struct stat st;
  if (fstat(fd(), &st) != 0) return LastError(IoOp::kSize);
  return static_cast<int64_t>(st.st_size);
}

Status PosixFile::Truncate(int64_t length) {
  while (ftruncate(fd(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return LastError(IoOp::kTruncate);
  }
  return {};
}

Status PosixFile::Sync() {
  while (fsync(fd()) != 0) {
    if (errno != EINTR) return LastError(IoOp::kSync);
  }
  return {};
}

EntryInfo PosixFile::Info() { return InfoOfDescriptor(fd()); }

Status PosixFile::LockForEditing() {
  if (locked_) return {};
  while (flock(fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    IoError error = LastError(IoOp::kLock);
    if (error.code == EWOULDBLOCK) error.fault = IoFault::kHeldByAnother;
    // Any other: no such locks here, and the run goes on without.
    if (error.code == ENOLCK || error.code == EOPNOTSUPP) {
      error.fault = IoFault::kNotOffered;
    }
    return error;
  }
  locked_ = true;
  return {};
}

Result<AccessListRead> PosixFile::ReadAccessList() {
  return ReadAccessListOf(fd());
}

Result<StoredAccessList> PosixFile::ReadStoredAccessList() {
  return ReadStoredAccessListOf(fd());
}

Status PosixFile::SyncFileSystem() {
  while (syncfs(fd()) != 0) {
    if (errno != EINTR) return LastError(IoOp::kSyncFileSystem);
  }
  return {};
}

Status PosixFile::Close() {
  if (const int code = fd_.Reset(); code != 0) {
    return IoError{.op = IoOp::kClose, .code = code};
  }
  return {};
}

}  // namespace nicktool
