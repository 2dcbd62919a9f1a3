// SPDX-License-Identifier: MIT
// POSIX files through descriptors, with every system call's interruptions
// and short transfers handled: positioned reads and writes, the editing
// lock, permissions and access lists, and the kernel's copy.
#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>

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

// The extended attribute Linux keeps a file's POSIX access list in.
constexpr char kAccessListAttribute[] = "system.posix_acl_access";
// The one an NFSv4 mount shows its access lists in.
constexpr char kNfs4AccessListAttribute[] = "system.nfs4_acl";

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymlink;
  return EntryKind::kOther;
}

}  // namespace

IoError LastError(IoOp op, std::string_view path) {
  const int code = errno;
  return IoError{.op = op, .code = code, .path = std::string(path)};
}

EntryInfo InfoOf(const struct stat& st) {
  EntryInfo info;
  info.kind = KindOf(st.st_mode);
  info.id = {static_cast<uint64_t>(st.st_dev),
             static_cast<uint64_t>(st.st_ino)};
  info.links = static_cast<uint64_t>(st.st_nlink);
  info.owner = static_cast<int64_t>(st.st_uid);
  info.group = static_cast<int64_t>(st.st_gid);
  info.mode = static_cast<uint32_t>(st.st_mode & 07777) & 0777;
  info.others_may_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  info.sticky = (st.st_mode & S_ISVTX) != 0;
  info.set_group_id = (st.st_mode & S_ISGID) != 0;
  return info;
}

EntryInfo InfoOfDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return MissingEntry(LastError(IoOp::kLookAt));
  return InfoOf(st);
}

Result<int> OpenRegularAt(int dir, std::string_view name, int flags) {
  Descriptor fd(openat(dir, CName(name).c_str(),
                       flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return LastError(IoOp::kOpen, name);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return LastError(IoOp::kOpen, name);
  if (!S_ISREG(st.st_mode)) {
    return IoError{.op = IoOp::kOpen,
                   .fault = IoFault::kWrongKind,
                   .path = std::string(name)};
  }
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0) {
    return LastError(IoOp::kOpen, name);
  }
  return fd.Release();
}

int Descriptor::Reset() {
  if (fd_ < 0) return 0;
  const int rc = close(fd_);
  const int code = rc == 0 ? 0 : errno;
  fd_ = -1;
  return code;
}

namespace {

bool AnyTerminationPending() { return PendingTerminationSignal() != 0; }

// The error of a call on the file that failed just now, where its errno
// tells a file system without such calls: kNotOffered.
IoError NotOfferedOr(IoOp op) {
  IoError error = LastError(op);
  if (error.code == EOPNOTSUPP || error.code == ENOSYS) {
    error.fault = IoFault::kNotOffered;
  }
  return error;
}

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
      if (code == EINTR && !ending_pending_()) continue;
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

Status PosixFile::SetOwner(int64_t owner) {
  if (fchown(fd(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)) != 0) {
    return LastError(IoOp::kSetOwner);
  }
  return {};
}

Status PosixFile::SetGroup(int64_t group) {
  if (fchown(fd(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) != 0) {
    return LastError(IoOp::kSetGroup);
  }
  return {};
}

Status PosixFile::SetMode(uint32_t mode) {
  if (fchmod(fd(), static_cast<mode_t>(mode & 0777)) != 0) {
    return LastError(IoOp::kSetMode);
  }
  return {};
}

Result<AccessListCopy> PosixFile::CopyAccessListFrom(File& source) {
  const int from = static_cast<PosixFile&>(source).fd();
  const auto failed = [](int code) {
    return IoError{.op = IoOp::kCopyAccessList, .code = code};
  };
  // An access list is a few entries of 8 bytes; this holds hundreds.
  char list[4096];
  const ssize_t size = fgetxattr(from, kAccessListAttribute, list, sizeof list);
  if (size < 0) {
    if (errno != ENODATA && errno != ENOTSUP) return failed(errno);
    // An NFSv4 list cannot be carried over to a POSIX one: it counts as a
    // list that could not be copied.
    if (fgetxattr(from, kNfs4AccessListAttribute, nullptr, 0) >= 0) {
      return failed(EOPNOTSUPP);
    }
    // None on the source: none on the copy either (a new file may have
    // inherited its directory's default list).
    if (fgetxattr(fd(), kAccessListAttribute, nullptr, 0) < 0) {
      if (errno == ENODATA || errno == ENOTSUP) return AccessListCopy::kNone;
      return failed(errno);
    }
    if (fremovexattr(fd(), kAccessListAttribute) != 0 && errno != ENODATA) {
      return failed(errno);
    }
    return AccessListCopy::kNone;
  }
  if (fsetxattr(fd(), kAccessListAttribute, list, static_cast<size_t>(size),
                0) != 0) {
    return failed(errno);
  }
  return AccessListCopy::kCopied;
}

Result<AccessListRead> PosixFile::ReadAccessList() {
  return ReadAccessListOf(fd());
}

Status PosixFile::SetAccessList(const std::vector<AccessEntry>& entries,
                                uint32_t mode) {
  return WriteAccessListOf(fd(), entries, mode);
}

Result<AccessListMatch> PosixFile::MatchAccessList(File& source) {
  const Result<AccessListRead> mine = ReadAccessList();
  if (!mine.ok()) return mine.error();
  // A stored list always holds its owning group's entry: none means no
  // list at all.
  if (mine->entries.empty()) return AccessListMatch::kNone;
  const Result<AccessListRead> theirs = source.ReadAccessList();
  if (!theirs.ok()) return theirs.error();
  return mine->entries == theirs->entries ? AccessListMatch::kSame
                                          : AccessListMatch::kOther;
}

Status PosixFile::Reserve(int64_t length) {
  if (length <= 0) return {};
  while (fallocate(fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) !=
         0) {
    if (errno != EINTR) return NotOfferedOr(IoOp::kReserve);
  }
  return {};
}

Status PosixFile::SyncFileSystem() {
  while (syncfs(fd()) != 0) {
    if (errno != EINTR) return LastError(IoOp::kSyncFileSystem);
  }
  return {};
}

Result<int64_t> PosixFile::CopyRangeFrom(File& source, int64_t offset,
                                         int64_t n) {
  const int from = static_cast<PosixFile&>(source).fd();
  while (true) {
    loff_t in = offset, out = offset;
    const ssize_t done =
        copy_file_range(from, &in, fd(), &out, static_cast<size_t>(n), 0);
    if (done >= 0) return static_cast<int64_t>(done);
    const int code = errno;
    if (code == EINTR && !ending_pending_()) continue;
    IoFault fault = code == EINTR ? IoFault::kEndedBySignal : IoFault::kFailed;
    // Another file system on each side, an old kernel, a file system that
    // does not offer it: the caller copies the bytes itself.
    if (code == EXDEV || code == ENOSYS || code == EOPNOTSUPP ||
        code == EINVAL || code == EPERM || code == ETXTBSY) {
      fault = IoFault::kNotOffered;
    }
    return IoError{
        .op = IoOp::kCopy, .fault = fault, .code = code, .offset = offset};
  }
}

Status PosixFile::Close() {
  if (const int code = fd_.Reset(); code != 0) {
    return IoError{.op = IoOp::kClose, .code = code};
  }
  return {};
}

}  // namespace nicktool
