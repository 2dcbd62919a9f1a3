// SPDX-License-Identifier: MIT
// Files on Windows: opening a disk file by a typed name, reading and
// writing at 64-bit offsets, the backup copy and the editing lock.
#ifndef NICKTOOL_PLATFORM_WINDOWS_FILE_H_
#define NICKTOOL_PLATFORM_WINDOWS_FILE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

class WindowsFile final : public File {
 public:
  explicit WindowsFile(UniqueHandle handle) : handle_(std::move(handle)) {}

  int64_t ReadAt(int64_t offset, char* buf, int64_t n) override;
  bool WriteAt(int64_t offset, const char* data, int64_t n) override;
  int64_t Size() override;
  bool Sync() override;
  bool Close() override { return handle_.Reset(); }

 private:
  UniqueHandle handle_;
};

// The Windows name for a typed path: the shared path rules (trailing blanks
// dropped, one separator), code page 437 read back into UTF-16. Drive
// letters and the case of names are left to Windows itself.
std::wstring WindowsPath(std::string_view typed);

// Opens the disk file `name` names, sharing reading and writing with every
// other handle. Returns an invalid handle when there is none, when it is
// not a disk file (a directory, CON, NUL, COM1, a pipe) or when access is
// refused. Never creates a file.
UniqueHandle OpenDiskFile(const std::wstring& name, OpenMode mode);

// OpenDiskFile as a File; null where OpenDiskFile fails.
std::unique_ptr<File> OpenUserFile(std::string_view name, OpenMode mode);

// The typed `name` as the file operations take it (the shared path rules),
// when a file or directory of that name exists; nothing otherwise. Windows
// itself looks names up without regard to case.
std::optional<std::string> FindDiskFile(std::string_view name);

// Copies `from` to `to` through a temporary file in the target's directory,
// flushed to disk and moved over the target only when complete. The copy
// gets the source's access control list and never its read-only attribute.
// A backup name that is the source's own name gets no copy (kFailed); a
// target that is another link to the source is replaced by a real copy.
// kNotReplaced when the directory refuses the temporary file or the move is
// refused; kInterrupted when the console is closed during the copy. No
// result but kCopied leaves a temporary file or harms the target.
CopyResult CopyFileSafely(std::string_view from, std::string_view to);

// Copies `from` into the existing disk file `to` itself: emptied, written,
// flushed, given the source's access control list first. Only a file that
// is neither a reparse point (a symbolic link) nor `from` itself is
// written. kFailed when `to` cannot be written so (nothing harmed);
// kTargetLost when the copy failed after `to` was emptied.
CopyResult CopyFileInPlace(std::string_view from, std::string_view to);

// The one-editing-run-at-a-time lock: an exclusive lock, taken at once or
// not at all, on one byte far past any data of `name`, so the board's own
// reads and writes of the file are never blocked. `holder` keeps it; it is
// released when `holder` is closed.
LockResult LockDiskFile(std::string_view name, UniqueHandle* holder);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_FILE_H_
