// SPDX-License-Identifier: MIT
// Descriptors, errno and stat for the POSIX handles.
#include "platform/posix/posix_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nicktool {

namespace {

// Turns what the system calls report into the seam's types, and owns descriptors while that
// happens. Stat results pass through InfoOf, which the kind helper serves, and failures through
// LastError, which must run before another call can change errno.
EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymlink;
  return EntryKind::kOther;
}

}  // namespace

int Descriptor::Reset() {
  if (fd_ < 0) return 0;
  const int rc = close(fd_);
  const int code = rc == 0 ? 0 : errno;
  // Forgotten even when close fails: Linux has freed the number by then, and a second close could
  // hit a descriptor opened since.
  fd_ = -1;
  return code;
}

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
  // Group write counts too: 02775 gives mode 0775, others_may_write and set_group_id.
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
  // Each early return below closes the descriptor through this holder; only Release hands it to
  // the caller.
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
  // F_SETFL replaces the status flags as a whole, so they are read first and only O_NONBLOCK is
  // dropped.
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0) {
    return LastError(IoOp::kOpen, name);
  }
  return fd.Release();
}

}  // namespace nicktool
