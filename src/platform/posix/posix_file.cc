// SPDX-License-Identifier: MIT
// POSIX files and directories with every system call's interruptions and
// short transfers handled. Every name is looked up relative to the
// descriptor of the directory that holds it (the *at calls), never by a
// path from the root again.
#include "platform/posix/posix_file.h"

#include <dirent.h>
#include <limits.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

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

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymlink;
  return EntryKind::kOther;
}

EntryInfo InfoOf(const struct stat& st) {
  EntryInfo info;
  info.kind = KindOf(st.st_mode);
  info.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  info.links = static_cast<uint64_t>(st.st_nlink);
  info.owner = static_cast<int64_t>(st.st_uid);
  info.group = static_cast<int64_t>(st.st_gid);
  info.mode = static_cast<uint32_t>(st.st_mode & 07777) & 0777;
  info.others_may_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return info;
}

// Opens `name` in `dir` without blocking on a pipe or a device, and keeps
// it only when it is a regular file; then reads and writes block again.
int OpenRegularAt(int dir, std::string_view name, int flags) {
  Descriptor fd(openat(dir, CName(name).c_str(),
                       flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return -1;
  }
  const int status = fcntl(fd.get(), F_GETFL);
  if (status < 0 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) < 0) {
    return -1;
  }
  return fd.Release();
}

// A name no entry is likely to have: random letters after a fixed prefix.
std::string TemporaryName() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char noise[12] = {};
  if (getrandom(noise, sizeof noise, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof noise)) {
    // Without the kernel's randomness the name still differs per process
    // and per try; O_EXCL keeps any clash from doing harm.
    static unsigned counter = 0;
    const unsigned seed =
        static_cast<unsigned>(getpid()) * 2654435761u + counter++;
    for (size_t i = 0; i < sizeof noise; ++i) {
      noise[i] = static_cast<unsigned char>(seed >> ((i % 4) * 8)) ^
                 static_cast<unsigned char>(i * 37);
    }
  }
  std::string name = ".nicktool-backup-";
  for (unsigned char byte : noise) name += kLetters[byte % 62];
  return name;
}

// Opens a directory relative to `dir` (or by an absolute `name`): for
// reading where allowed, else (a directory that may only be passed
// through) only as a place to look names up from.
int OpenDirectoryAt(int dir, const CName& name) {
  const int fd = openat(dir, name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool Descriptor::Reset() {
  if (fd_ < 0) return true;
  const int rc = close(fd_);
  fd_ = -1;
  return rc == 0;
}

int64_t PosixFile::ReadAt(int64_t offset, char* buf, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    const ssize_t done = pread(fd(), buf + got, static_cast<size_t>(n - got),
                               static_cast<off_t>(offset + got));
    if (done < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (done == 0) break;
    got += done;
  }
  return got;
}

int64_t PosixFile::WriteAt(int64_t offset, const char* data, int64_t n) {
  int64_t put = 0;
  while (put < n) {
    const ssize_t done = pwrite(fd(), data + put, static_cast<size_t>(n - put),
                                static_cast<off_t>(offset + put));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    put += done;
  }
  return put;
}

int64_t PosixFile::Size() {
  struct stat st;
  if (fstat(fd(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool PosixFile::Truncate(int64_t length) {
  while (ftruncate(fd(), static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool PosixFile::Sync() {
  while (fsync(fd()) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

EntryInfo PosixFile::Info() {
  struct stat st;
  if (fstat(fd(), &st) != 0) return {};
  return InfoOf(st);
}

LockResult PosixFile::LockForEditing() {
  if (locked_) return LockResult::kLocked;
  while (flock(fd(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockResult::kHeldByAnother;
    return LockResult::kNotLocked;  // no such locks here: go on without
  }
  locked_ = true;
  return LockResult::kLocked;
}

bool PosixFile::SetOwner(int64_t owner) {
  return fchown(fd(), static_cast<uid_t>(owner), static_cast<gid_t>(-1)) == 0;
}

bool PosixFile::SetGroup(int64_t group) {
  return fchown(fd(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0;
}

bool PosixFile::SetMode(uint32_t mode) {
  return fchmod(fd(), static_cast<mode_t>(mode & 0777)) == 0;
}

AccessListCopy PosixFile::CopyAccessListFrom(File& source) {
  const int from = static_cast<PosixFile&>(source).fd();
  // An access list is a few entries of 8 bytes; this holds hundreds.
  char list[4096];
  const ssize_t size =
      fgetxattr(from, kAccessListAttribute, list, sizeof list);
  if (size < 0) {
    if (errno != ENODATA && errno != ENOTSUP) return AccessListCopy::kFailed;
    // An NFSv4 list cannot be carried over to a POSIX one: it counts as a
    // list that could not be copied.
    if (fgetxattr(from, kNfs4AccessListAttribute, nullptr, 0) >= 0) {
      return AccessListCopy::kFailed;
    }
    // None on the source: none on the copy either (a new file may have
    // inherited its directory's default list).
    if (fgetxattr(fd(), kAccessListAttribute, nullptr, 0) < 0) {
      return errno == ENODATA || errno == ENOTSUP ? AccessListCopy::kNone
                                                  : AccessListCopy::kFailed;
    }
    if (fremovexattr(fd(), kAccessListAttribute) != 0 && errno != ENODATA) {
      return AccessListCopy::kFailed;
    }
    return AccessListCopy::kNone;
  }
  if (fsetxattr(fd(), kAccessListAttribute, list, static_cast<size_t>(size),
                0) != 0) {
    return AccessListCopy::kFailed;
  }
  return AccessListCopy::kCopied;
}

int64_t PosixFile::CopyRangeFrom(File& source, int64_t offset, int64_t n) {
  const int from = static_cast<PosixFile&>(source).fd();
  while (true) {
    loff_t in = offset, out = offset;
    const ssize_t done =
        copy_file_range(from, &in, fd(), &out, static_cast<size_t>(n), 0);
    if (done >= 0) return done;
    if (errno == EINTR) continue;
    // Another file system on each side, an old kernel, a file system that
    // does not offer it: the caller copies the bytes itself.
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EINVAL || errno == EPERM || errno == ETXTBSY) {
      return kCopyNotOffered;
    }
    return -1;
  }
}

bool PosixDirectory::ReadNames(std::vector<std::string>* names) {
  // A descriptor of its own, so the read does not move this one's offset.
  const int fd = openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return false;
  }
  names->clear();
  errno = 0;
  while (const dirent* entry = readdir(dir)) names->emplace_back(entry->d_name);
  const bool complete = errno == 0;
  closedir(dir);
  return complete;
}

EntryInfo PosixDirectory::Lookup(std::string_view name, Follow follow) {
  struct stat st;
  const int flags = follow == Follow::kFollow ? 0 : AT_SYMLINK_NOFOLLOW;
  if (fstatat(fd_.get(), CName(name).c_str(), &st, flags) != 0) return {};
  return InfoOf(st);
}

EntryInfo PosixDirectory::Info() {
  struct stat st;
  if (fstat(fd_.get(), &st) != 0) return {};
  return InfoOf(st);
}

std::unique_ptr<Directory> PosixDirectory::OpenDirectory(
    std::string_view name) {
  const int fd = OpenDirectoryAt(fd_.get(), CName(name));
  if (fd < 0) return nullptr;
  return std::make_unique<PosixDirectory>(fd);
}

std::unique_ptr<File> PosixDirectory::OpenFile(std::string_view name,
                                               OpenMode mode) {
  // Only what is a regular file now is opened at all, so that no device
  // sees an open; the open itself is checked again.
  if (Lookup(name, Follow::kFollow).kind != EntryKind::kRegular) return nullptr;
  const int fd = OpenRegularAt(
      fd_.get(), name, mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

std::unique_ptr<File> PosixDirectory::OpenForOverwrite(std::string_view name) {
  const int fd = OpenRegularAt(fd_.get(), name, O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

NewFile PosixDirectory::CreateTemporary() {
  NewFile made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName();
    const int fd =
        openat(fd_.get(), name.c_str(),
               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
               0600);
    if (fd >= 0) {
      made.result = Creation::kCreated;
      made.file = std::make_unique<PosixFile>(fd);
      made.name = std::move(name);
      return made;
    }
    if (errno == EEXIST || errno == EINTR) continue;
    made.result = errno == EACCES || errno == EPERM || errno == EROFS
                      ? Creation::kRefused
                      : Creation::kFailed;
    return made;
  }
  return made;
}

bool PosixDirectory::Rename(std::string_view from, std::string_view to) {
  return renameat(fd_.get(), CName(from).c_str(), fd_.get(),
                  CName(to).c_str()) == 0;
}

bool PosixDirectory::Remove(std::string_view name) {
  return unlinkat(fd_.get(), CName(name).c_str(), 0) == 0;
}

bool PosixDirectory::Sync() {
  while (fsync(fd_.get()) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::unique_ptr<Directory> OpenStartDirectory(std::string_view path,
                                              std::string_view* rest) {
  const bool absolute = !path.empty() && path.front() == '/';
  *rest = absolute ? path.substr(1) : path;
  const int fd = OpenDirectoryAt(AT_FDCWD, CName(absolute ? "/" : "."));
  if (fd < 0) return nullptr;
  return std::make_unique<PosixDirectory>(fd);
}

}  // namespace nicktool
