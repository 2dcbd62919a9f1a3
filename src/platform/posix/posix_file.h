// SPDX-License-Identifier: MIT
// Files and directories on a POSIX system, through descriptors: reads and
// writes at offsets, the editing lock, permissions, and the names of a
// directory reached only through the directory's own descriptor.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace nicktool {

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
  bool Reset();

 private:
  int fd_;
};

class PosixFile final : public File {
 public:
  // Takes ownership of the open descriptor `fd`.
  explicit PosixFile(int fd) : fd_(fd) {}

  int64_t ReadAt(int64_t offset, char* buf, int64_t n) override;
  int64_t WriteAt(int64_t offset, const char* data, int64_t n) override;
  int64_t Size() override;
  bool Truncate(int64_t length) override;
  bool Sync() override;
  EntryInfo Info() override;
  LockResult LockForEditing() override;
  bool SetOwner(int64_t owner) override;
  bool SetGroup(int64_t group) override;
  bool SetMode(uint32_t mode) override;
  AccessListCopy CopyAccessListFrom(File& source) override;
  int64_t CopyRangeFrom(File& source, int64_t offset, int64_t n) override;
  bool Close() override { return fd_.Reset(); }

  int fd() const { return fd_.get(); }

 private:
  Descriptor fd_;
  bool locked_ = false;
};

class PosixDirectory final : public Directory {
 public:
  // Takes ownership of `fd`, a descriptor opened with O_DIRECTORY.
  explicit PosixDirectory(int fd) : fd_(fd) {}

  bool ReadNames(std::vector<std::string>* names) override;
  EntryInfo Lookup(std::string_view name, Follow follow) override;
  EntryInfo Info() override;
  std::unique_ptr<Directory> OpenDirectory(std::string_view name) override;
  std::unique_ptr<File> OpenFile(std::string_view name,
                                 OpenMode mode) override;
  std::unique_ptr<File> OpenForOverwrite(std::string_view name) override;
  NewFile CreateTemporary() override;
  bool Rename(std::string_view from, std::string_view to) override;
  bool Remove(std::string_view name) override;
  bool Sync() override;

 private:
  Descriptor fd_;
};

// The directory `path` starts from: "/" for an absolute path, else the
// current directory; `*rest` is what follows the root.
std::unique_ptr<Directory> OpenStartDirectory(std::string_view path,
                                              std::string_view* rest);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
