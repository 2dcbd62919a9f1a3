// SPDX-License-Identifier: MIT
// POSIX file access with every system call's interruptions and short
// transfers handled.
#include "platform/posix/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "platform/posix/posix_path.h"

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

CopyResult CopyFileSafely(std::string_view from, std::string_view to) {
  constexpr size_t kBufferSize = 1 << 20;
  std::vector<char> buffer;
  try {
    buffer.resize(kBufferSize);
  } catch (const std::bad_alloc&) {
    return CopyResult::kNoMemory;
  }

  Descriptor source(OpenRegularPath(ResolvePath(from), O_RDONLY));
  struct stat source_st;
  if (source.get() < 0 || fstat(source.get(), &source_st) != 0) {
    return CopyResult::kFailed;
  }
  const std::string target = ResolvePath(to);
  std::string directory, name;
  SplitPath(target, &directory, &name);
  if (name.empty()) return CopyResult::kFailed;
  struct stat target_st;
  if (stat(target.c_str(), &target_st) == 0 &&
      (!S_ISREG(target_st.st_mode) || (target_st.st_dev == source_st.st_dev &&
                                       target_st.st_ino == source_st.st_ino))) {
    return CopyResult::kFailed;  // never copy a file onto itself
  }

  std::string temp_path = directory + "/.nicktool-backup-XXXXXX";
  Descriptor temp(mkostemp(temp_path.data(), O_CLOEXEC));
  if (temp.get() < 0) return CopyResult::kFailed;
  if (fchown(temp.get(), source_st.st_uid, source_st.st_gid) != 0) {
    // Only a privileged user can give the copy the source's owner; the copy
    // then stays the user's own, which is no failure.
  }
  bool ok = fchmod(temp.get(), source_st.st_mode & 0777) == 0;
  int64_t offset = 0;
  while (ok) {
    const ssize_t got = read(source.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    ok = WriteAll(temp.get(), buffer.data(), got, offset);
    offset += got;
  }
  ok = ok && fsync(temp.get()) == 0;
  ok = temp.Reset() && ok;
  ok = ok && rename(temp_path.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp_path.c_str());
    return CopyResult::kFailed;
  }
  // Make the rename itself durable.
  Descriptor dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return CopyResult::kCopied;
}

}  // namespace nicktool
