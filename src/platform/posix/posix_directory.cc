// SPDX-License-Identifier: MIT
// POSIX directories through descriptors: every name is looked up relative
// to the descriptor of the directory that holds it (the *at calls), never
// by a path from the root again.
#include "platform/posix/posix_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/posix_access_list.h"
#include "platform/posix/posix_backup_file.h"
#include "platform/posix/posix_entry.h"
#include "platform/posix/posix_file.h"
#include "platform/posix/posix_mounts.h"

namespace nicktool {

namespace {

// Opens a directory relative to `dir` (or by an absolute `name`): for
// reading where allowed, else (a directory that may only be passed
// through) only as a place to look names up from. The descriptor, or -1
// with errno set.
int OpenDirectoryAt(int dir, const CName& name) {
  const int fd =
      openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Where a new file is refused: no write right, or a read-only file system.
bool Refused(int code) {
  return code == EACCES || code == EPERM || code == EROFS;
}

}  // namespace

Result<std::vector<std::string>> PosixDirectory::ReadNames() {
  // A descriptor of its own, so the read does not move this one's offset.
  const int fd = openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError(IoOp::kListNames);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const IoError error = LastError(IoOp::kListNames);
    close(fd);
    return error;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  const int code = errno;
  closedir(dir);
  if (code != 0) return IoError{.op = IoOp::kListNames, .code = code};
  return names;
}

EntryInfo PosixDirectory::Lookup(std::string_view name, Follow follow) {
  struct stat st;
  const int flags = follow == Follow::kFollow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (fstatat(fd_.get(), CName(name).c_str(), &st, flags) != 0) {
    return MissingEntry(LastError(IoOp::kLookUp, name));
  }
  return InfoOf(st);
}

EntryInfo PosixDirectory::Info() { return InfoOfDescriptor(fd_.get()); }

Result<AccessListRead> PosixDirectory::ReadAccessList() {
  return ReadAccessListOf(fd_.get());
}

MountFacts PosixDirectory::Mount() { return MountFactsOf(fd_.get()); }

Result<std::unique_ptr<Directory>> PosixDirectory::OpenDirectory(
    std::string_view name) {
  const int fd = OpenDirectoryAt(fd_.get(), CName(name));
  if (fd < 0) return LastError(IoOp::kOpen, name);
  return std::make_unique<PosixDirectory>(fd);
}

Result<std::unique_ptr<File>> PosixDirectory::OpenFile(std::string_view name,
                                                       OpenMode mode) {
  // Only what is a regular file now is opened at all, so that no device
  // sees an open; the open itself is checked again.
  const EntryInfo info = Lookup(name, Follow::kFollow);
  if (info.kind == EntryKind::kMissing) {
    IoError error = info.error.value_or(IoError{});
    error.op = IoOp::kOpen;
    return error;
  }
  if (info.kind != EntryKind::kRegular) {
    return IoError{.op = IoOp::kOpen,
                   .fault = IoFault::kWrongKind,
                   .path = std::string(name)};
  }
  const Result<int> fd = OpenRegularAt(
      fd_.get(), name, mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY);
  if (!fd.ok()) return fd.error();
  return std::make_unique<PosixFile>(*fd);
}

Result<std::unique_ptr<BackupFile>> PosixDirectory::CreateNew(
    std::string_view name) {
  const CName path(name);
  int fd;
  // O_EXCL: whatever has the name, a link too, is left as it is.
  do {
    fd = openat(fd_.get(), path.c_str(),
                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return std::make_unique<PosixBackupFile>(fd);
  IoError error = LastError(IoOp::kCreate, name);
  if (error.code == EEXIST) error.fault = IoFault::kExists;
  if (Refused(static_cast<int>(error.code))) error.fault = IoFault::kRefused;
  return error;
}

Status PosixDirectory::Rename(std::string_view from, std::string_view to) {
  if (renameat(fd_.get(), CName(from).c_str(), fd_.get(), CName(to).c_str()) !=
      0) {
    return LastError(IoOp::kRename, from);
  }
  return {};
}

Status PosixDirectory::Remove(std::string_view name) {
  if (unlinkat(fd_.get(), CName(name).c_str(), 0) != 0) {
    return LastError(IoOp::kRemove, name);
  }
  return {};
}

Status PosixDirectory::Sync() {
  while (fsync(fd_.get()) != 0) {
    if (errno != EINTR) return LastError(IoOp::kSync);
  }
  return {};
}

Result<std::unique_ptr<Entry>> PosixDirectory::OpenEntry(
    std::string_view name) {
  return OpenEntryAt(fd_.get(), name);
}

Result<std::unique_ptr<File>> PosixDirectory::OpenFileByName(
    std::string_view name, OpenMode mode) {
  const Result<int> fd = OpenRegularAt(
      fd_.get(), name,
      (mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY) | O_NOFOLLOW);
  if (!fd.ok()) return fd.error();
  return std::make_unique<PosixFile>(*fd);
}

Result<std::unique_ptr<Directory>> OpenStartDirectory(std::string_view path,
                                                      std::string_view* rest) {
  const bool absolute = !path.empty() && path.front() == '/';
  *rest = absolute ? path.substr(1) : path;
  Descriptor held(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (held.get() < 0) return LastError(IoOp::kOpenStart, path);
  // A FUSE server is asked nothing yet: the walk judges the mount first.
  if (MountFactsOf(held.get()).fuse_mounter) {
    return std::make_unique<PosixDirectory>(held.Release());
  }
  const int fd = OpenDirectoryAt(held.get(), CName("."));
  if (fd < 0) return LastError(IoOp::kOpenStart, path);
  return std::make_unique<PosixDirectory>(fd);
}

}  // namespace nicktool
