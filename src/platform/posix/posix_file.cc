// SPDX-License-Identifier: MIT
// POSIX file access with every system call's interruptions and short
// transfers handled: opens, positioned reads and writes, the backup copies
// and the editing lock.
#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "platform/posix/posix_path.h"
#include "platform/posix/posix_signals.h"

namespace nicktool {

namespace {

// An open descriptor, closed when it goes out of scope.
class Descriptor final {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; false when close reported a failure.
  bool Reset() {
    if (fd_ < 0) return true;
    const int rc = close(fd_);
    fd_ = -1;
    return rc == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, int64_t n, int64_t offset) {
  while (n > 0) {
    const ssize_t done = pwrite(fd, data, static_cast<size_t>(n), offset);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (done == 0) return false;
    data += done;
    n -= done;
    offset += done;
  }
  return true;
}

// Opens `path` without blocking on pipes or devices and keeps it only when
// it is a regular file.
int OpenRegularPath(const std::string& path, int access) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  Descriptor fd(open(path.c_str(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return -1;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return -1;
  }
  return fd.Release();
}

}  // namespace

PosixFile::~PosixFile() {
  if (fd_ >= 0) close(fd_);
}

int64_t PosixFile::ReadAt(int64_t offset, char* buf, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    const ssize_t done =
        pread(fd_, buf + got, static_cast<size_t>(n - got), offset + got);
    if (done < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (done == 0) break;
    got += done;
  }
  return got;
}

bool PosixFile::WriteAt(int64_t offset, const char* data, int64_t n) {
  return WriteAll(fd_, data, n, offset);
}

int64_t PosixFile::Size() {
  struct stat st;
  if (fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool PosixFile::Sync() {
  while (fsync(fd_) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool PosixFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  return close(fd) == 0;
}

std::unique_ptr<File> OpenRegularFile(std::string_view name, OpenMode mode) {
  int access = O_RDONLY;
  if (mode == OpenMode::kReadWrite) access = O_RDWR;
  if (mode == OpenMode::kWriteOnly) access = O_WRONLY;
  const int fd = OpenRegularPath(ResolvePath(name), access);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixFile>(fd);
}

namespace {

// Bytes one copy_file_range call is asked for; between two calls the copy
// looks at the termination flag.
constexpr size_t kCopyChunk = size_t{16} << 20;
// The buffer of the read/write copy, for where the kernel cannot copy.
constexpr size_t kBufferSize = size_t{1} << 20;

// Copies the whole of `from` into `to` (both at offset 0, `to` empty).
// kInterrupted when `interruptible` and a termination signal came.
CopyResult CopyData(int from, int to, bool interruptible) {
  int64_t offset = 0;
  bool kernel_copy = true;
  std::vector<char> buffer;
  while (true) {
    if (interruptible && PendingTerminationSignal() != 0) {
      return CopyResult::kInterrupted;
    }
    if (kernel_copy) {
      loff_t in = offset, out = offset;
      const ssize_t done = copy_file_range(from, &in, to, &out, kCopyChunk, 0);
      if (done > 0) {
        offset += done;
        continue;
      }
      if (done == 0) return CopyResult::kCopied;
      if (errno == EINTR) continue;
      // Another file system on each side, an old kernel, a file system that
      // does not offer it: the program copies the bytes itself.
      if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP &&
          errno != EINVAL && errno != EPERM && errno != ETXTBSY) {
        return CopyResult::kFailed;
      }
      kernel_copy = false;
    }
    if (buffer.empty()) {
      try {
        buffer.resize(kBufferSize);
      } catch (const std::bad_alloc&) {
        return CopyResult::kNoMemory;
      }
    }
    const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return CopyResult::kFailed;
    if (got == 0) return CopyResult::kCopied;
    if (!WriteAll(to, buffer.data(), got, offset)) return CopyResult::kFailed;
    offset += got;
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

CopyResult CopyFileSafely(std::string_view from, std::string_view to) {
  Descriptor source(OpenRegularPath(ResolvePath(from), O_RDONLY));
  struct stat source_st;
  if (source.get() < 0 || fstat(source.get(), &source_st) != 0) {
    return CopyResult::kFailed;
  }
  const std::string target = ResolvePath(to);
  std::string directory, name;
  SplitPath(target, &directory, &name);
  // A backup name that is the user file's own name gets no copy.
  if (name.empty() || target == ResolvePath(from)) return CopyResult::kFailed;
  struct stat target_st;
  // Only a file or a link is replaced. A link to the user file (symbolic or
  // hard) is replaced too: the rename changes only what the name refers to.
  if (lstat(target.c_str(), &target_st) == 0 && !S_ISREG(target_st.st_mode) &&
      !S_ISLNK(target_st.st_mode)) {
    return CopyResult::kFailed;
  }

  std::string temp_path = directory + "/.nicktool-backup-XXXXXX";
  Descriptor temp(mkostemp(temp_path.data(), O_CLOEXEC));
  if (temp.get() < 0) {
    // A directory that may not be written to may still hold a backup file
    // that may; a missing directory or a full disk leave nothing to try.
    return errno == EACCES || errno == EPERM || errno == EROFS
               ? CopyResult::kNotReplaced
               : CopyResult::kFailed;
  }
  if (fchown(temp.get(), source_st.st_uid, source_st.st_gid) != 0) {
    // Only a privileged user can give the copy the source's owner; the copy
    // then stays the user's own, which is no failure.
  }
  CopyResult result = fchmod(temp.get(), source_st.st_mode & 0777) == 0
                          ? CopyData(source.get(), temp.get(), true)
                          : CopyResult::kFailed;
  if (result == CopyResult::kCopied && fsync(temp.get()) != 0) {
    result = CopyResult::kFailed;
  }
  if (!temp.Reset() && result == CopyResult::kCopied) {
    result = CopyResult::kFailed;
  }
  if (result == CopyResult::kCopied &&
      rename(temp_path.c_str(), target.c_str()) != 0) {
    result = CopyResult::kNotReplaced;
  }
  if (result != CopyResult::kCopied) {
    unlink(temp_path.c_str());
    return result;
  }
  // Make the rename itself durable.
  Descriptor dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return CopyResult::kCopied;
}

CopyResult CopyIntoExisting(std::string_view from, std::string_view to) {
  Descriptor source(OpenRegularPath(ResolvePath(from), O_RDONLY));
  struct stat source_st;
  if (source.get() < 0 || fstat(source.get(), &source_st) != 0) {
    return CopyResult::kFailed;
  }
  // O_NOFOLLOW: a symbolic link is never written through.
  Descriptor target(open(ResolvePath(to).c_str(),
                         O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK |
                             O_CLOEXEC));
  struct stat target_st;
  if (target.get() < 0 || fstat(target.get(), &target_st) != 0 ||
      !S_ISREG(target_st.st_mode) || SameFile(source_st, target_st)) {
    return CopyResult::kFailed;
  }
  // The copy may be read by no one who could not read the user file.
  const mode_t narrowed = target_st.st_mode & source_st.st_mode & 0777;
  if (narrowed != (target_st.st_mode & 0777) &&
      fchmod(target.get(), narrowed) != 0) {
    return CopyResult::kFailed;
  }
  const int flags = fcntl(target.get(), F_GETFL);
  if (flags < 0 || fcntl(target.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    return CopyResult::kFailed;
  }
  // From here on the earlier backup is gone unless the copy completes.
  if (ftruncate(target.get(), 0) != 0) return CopyResult::kFailed;
  CopyResult result = CopyData(source.get(), target.get(), false);
  if (result == CopyResult::kCopied && fsync(target.get()) != 0) {
    result = CopyResult::kFailed;
  }
  if (!target.Reset() && result == CopyResult::kCopied) {
    result = CopyResult::kFailed;
  }
  return result == CopyResult::kCopied ? result : CopyResult::kTargetLost;
}

LockResult LockFile(std::string_view name, int* held_fd) {
  Descriptor fd(OpenRegularPath(ResolvePath(name), O_RDONLY));
  if (fd.get() < 0) return LockResult::kNotLocked;
  while (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return LockResult::kHeldByAnother;
    return LockResult::kNotLocked;  // no such locks here: go on without
  }
  *held_fd = fd.Release();
  return LockResult::kLocked;
}

}  // namespace nicktool
