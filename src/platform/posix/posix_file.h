// SPDX-License-Identifier: MIT
// Files on a POSIX system: opening a regular file by a typed name, reading
// and writing at offsets, the backup copies and the editing lock.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_

#include <memory>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

class PosixFile final : public File {
 public:
  // Takes ownership of the open descriptor `fd`.
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override;

  int64_t ReadAt(int64_t offset, char* buf, int64_t n) override;
  bool WriteAt(int64_t offset, const char* data, int64_t n) override;
  int64_t Size() override;
  bool Sync() override;
  bool Close() override;

 private:
  int fd_;
};

// Opens the regular file the typed `name` resolves to. Returns null when
// there is none, when it is not a regular file, or when access is refused.
// Never creates a file and never blocks on a device or a pipe.
std::unique_ptr<File> OpenRegularFile(std::string_view name, OpenMode mode);

// System::CopyFile: `from` to `to` through a temporary file in the target's
// directory, synced to disk and renamed over the target only when complete,
// the directory synced after. The kernel copies the bytes where it can
// (copy_file_range), the program itself elsewhere.
CopyResult CopyFileSafely(std::string_view from, std::string_view to);

// System::CopyFileInPlace: `from` into the existing regular file `to`,
// which must be neither a symbolic link nor `from` itself.
CopyResult CopyIntoExisting(std::string_view from, std::string_view to);

// System::LockForEditing: an exclusive flock on the file `name`; when
// taken, `*held_fd` is the descriptor that holds it, to be kept open for as
// long as the lock is wanted.
LockResult LockFile(std::string_view name, int* held_fd);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
