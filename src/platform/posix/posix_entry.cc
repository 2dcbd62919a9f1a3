// SPDX-License-Identifier: MIT
// POSIX entries held by O_PATH descriptors: fstat for every fact, readlinkat
// on the link's own descriptor, and /proc/self/fd to open the regular file
// a descriptor holds without a second look at its name.
#include "platform/posix/posix_entry.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/posix_backup_file.h"
#include "platform/posix/posix_directory.h"
#include "platform/posix/posix_mounts.h"

namespace nicktool {

namespace {

// Whether this process can open files through /proc/self/fd: the proc
// file system is there (not missing, nor covered by another mount).
bool ProcFdOffered() {
  const Descriptor fd(open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct statfs fs;
  return fd.get() >= 0 && fstatfs(fd.get(), &fs) == 0 &&
         fs.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

Result<std::unique_ptr<Entry>> OpenEntryAt(int dir, std::string_view name) {
  const int fd =
      openat(dir, CName(name).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastError(IoOp::kOpen, name);
  return std::make_unique<PosixEntry>(fd, std::string(name));
}

EntryInfo PosixEntry::Info() { return InfoOfDescriptor(fd_.get()); }

MountFacts PosixEntry::Mount() { return MountFactsOf(fd_.get()); }

Result<std::string> PosixEntry::ReadLink() {
  std::vector<char> text(256);
  for (;;) {
    const ssize_t got = readlinkat(fd_.get(), "", text.data(), text.size());
    if (got < 0) return LastError(IoOp::kReadLink);
    if (static_cast<size_t>(got) < text.size()) {
      return std::string(text.data(), static_cast<size_t>(got));
    }
    if (text.size() >= 65536) {
      return IoError{.op = IoOp::kReadLink, .code = ENAMETOOLONG};
    }
    text.resize(text.size() * 2);
  }
}

Result<std::unique_ptr<Directory>> PosixEntry::OpenAsDirectory() {
  struct stat st;
  if (fstat(fd_.get(), &st) != 0) return LastError(IoOp::kOpen);
  if (!S_ISDIR(st.st_mode)) {
    return IoError{.op = IoOp::kOpen, .fault = IoFault::kWrongKind};
  }
  const int fd =
      openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return std::make_unique<PosixDirectory>(fd);
  if (errno != EACCES) return LastError(IoOp::kOpen);
  const int held = fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (held < 0) return LastError(IoOp::kOpen);
  return std::make_unique<PosixDirectory>(held);
}

Result<int> PosixEntry::Reopen(OpenMode mode) {
  const IoError not_held{.op = IoOp::kOpen, .fault = IoFault::kWrongKind};
  struct stat held;
  // Only a regular file is ever opened: a device or a pipe held here sees
  // no open at all.
  if (fstat(fd_.get(), &held) != 0) return LastError(IoOp::kOpen);
  if (!S_ISREG(held.st_mode)) return not_held;
  if (!ProcFdOffered()) {
    return IoError{
        .op = IoOp::kOpen, .fault = IoFault::kNotOffered, .code = ENOENT};
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd_.get());
  const int flags = mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY;
  Descriptor fd(open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) return LastError(IoOp::kOpen);
  if (!S_ISREG(st.st_mode) || st.st_dev != held.st_dev ||
      st.st_ino != held.st_ino) {
    return not_held;
  }
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0) {
    return LastError(IoOp::kOpen);
  }
  return fd.Release();
}

Result<std::unique_ptr<File>> PosixEntry::OpenAsFile(OpenMode mode) {
  const Result<int> fd = Reopen(mode);
  if (!fd.ok()) return fd.error();
  return std::make_unique<PosixFile>(*fd);
}

Result<std::unique_ptr<BackupFile>> PosixEntry::OpenAsBackupFile() {
  const Result<int> fd = Reopen(OpenMode::kReadWrite);
  if (!fd.ok()) return fd.error();
  return std::make_unique<PosixBackupFile>(*fd);
}

}  // namespace nicktool
