// SPDX-License-Identifier: MIT
// An entry of a POSIX directory held by an O_PATH descriptor of its own:
// opened without following a link and without opening what it names, and
// opened for reading or writing only from that descriptor.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_ENTRY_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_ENTRY_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/posix_file.h"
#include "platform/system.h"

namespace nicktool {

class PosixEntry final : public Entry {
 public:
  // Takes ownership of `fd`, opened with O_PATH | O_NOFOLLOW by `name`.
  PosixEntry(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  EntryInfo Info() override;
  // From /proc (posix_mounts.h).
  MountFacts Mount() override;
  Result<std::string> ReadLink() override;
  // Opened for reading from the held descriptor ("." relative to it, no
  // name looked up again) where allowed, else kept as a place to look names
  // up from (a directory that may be passed but not read).
  Result<std::unique_ptr<Directory>> OpenAsDirectory() override;
  // Reopens the held regular file through /proc/self/fd; the same file
  // comes back, checked by its identity.
  Result<std::unique_ptr<File>> OpenAsFile(OpenMode mode) override;
  Result<std::unique_ptr<BackupFile>> OpenAsBackupFile() override;
  // The name it was opened by: a POSIX directory finds an entry by no
  // other.
  Result<std::string> OwnName() override { return name_; }

 private:
  // The held regular file reopened (OpenAsFile): its descriptor.
  Result<int> Reopen(OpenMode mode);

  Descriptor fd_;
  std::string name_;
};

// Opens `name` in the directory `dir` as a PosixEntry; fails when it
// cannot be opened.
Result<std::unique_ptr<Entry>> OpenEntryAt(int dir, std::string_view name);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_ENTRY_H_
