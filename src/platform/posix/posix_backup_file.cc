// SPDX-License-Identifier: MIT
// The file a POSIX backup writes: ownership, bits and access lists through
// its descriptor, the space set aside, and the kernel's copy into it.
#include "platform/posix/posix_backup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_access_list.h"

namespace nicktool {

namespace {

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

Status PosixBackupFile::SetOwner(int64_t owner) {
  if (fchown(fd(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)) != 0) {
    return LastError(IoOp::kSetOwner);
  }
  return {};
}

Status PosixBackupFile::SetGroup(int64_t group) {
  if (fchown(fd(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) != 0) {
    return LastError(IoOp::kSetGroup);
  }
  return {};
}

Status PosixBackupFile::SetMode(uint32_t mode) {
  if (fchmod(fd(), static_cast<mode_t>(mode & 0777)) != 0) {
    return LastError(IoOp::kSetMode);
  }
  return {};
}

Result<AccessListCopy> PosixBackupFile::CopyAccessList(
    const StoredAccessList& source) {
  return WriteStoredAccessListOf(fd(), source);
}

Status PosixBackupFile::SetAccessList(const std::vector<AccessEntry>& entries,
                                      uint32_t mode) {
  return WriteAccessListOf(fd(), entries, mode);
}

Result<AccessListMatch> PosixBackupFile::MatchAccessList(
    const StoredAccessList& source) {
  const Result<AccessListRead> mine = ReadAccessList();
  if (!mine.ok()) return mine.error();
  // A stored list always holds its owning group's entry: none means no
  // list at all.
  if (mine->entries.empty()) return AccessListMatch::kNone;
  if (source.bytes.empty()) return AccessListMatch::kOther;
  const Result<AccessListRead> theirs =
      DecodeAccessList(source.bytes.data(), source.bytes.size());
  if (!theirs.ok()) return theirs.error();
  return mine->entries == theirs->entries ? AccessListMatch::kSame
                                          : AccessListMatch::kOther;
}

Status PosixBackupFile::Reserve(int64_t length) {
  if (length <= 0) return {};
  while (fallocate(fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) !=
         0) {
    if (errno != EINTR) return NotOfferedOr(IoOp::kReserve);
  }
  return {};
}

Result<int64_t> PosixBackupFile::CopyRangeFrom(File& source, int64_t offset,
                                               int64_t n) {
  const CopySource from = source.AsCopySource();
  if (from.system != &kPosixCopySource) {
    return IoError{
        .op = IoOp::kCopy, .fault = IoFault::kNotOffered, .offset = offset};
  }
  while (true) {
    loff_t in = offset, out = offset;
    const ssize_t done = copy_file_range(static_cast<int>(from.number), &in,
                                         fd(), &out, static_cast<size_t>(n), 0);
    if (done >= 0) return static_cast<int64_t>(done);
    const int code = errno;
    if (code == EINTR && !Ending()) continue;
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

}  // namespace nicktool
