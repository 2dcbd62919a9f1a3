// SPDX-License-Identifier: MIT
// Files on a POSIX system: opening a regular file by a typed name, reading
// and writing at offsets, and the backup copy.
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
  bool Close() override;

 private:
  int fd_;
};

// Opens the regular file the typed `name` resolves to. Returns null when
// there is none, when it is not a regular file, or when access is refused.
// Never creates a file and never blocks on a device or a pipe.
std::unique_ptr<File> OpenRegularFile(std::string_view name, OpenMode mode);

// Copies `from` to `to` through a temporary file in the target's directory,
// synced to disk and renamed over the target only when complete. The copy
// gets the source's permission bits.
CopyResult CopyFileSafely(std::string_view from, std::string_view to);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
