// SPDX-License-Identifier: MIT
// Directories on a POSIX system, held by descriptors: the names in them are
// looked up, opened, made, renamed and removed relative to the descriptor.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_DIRECTORY_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_DIRECTORY_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_file.h"
#include "platform/system.h"

namespace nicktool {

class PosixDirectory final : public Directory {
 public:
  // Takes ownership of `fd`, a descriptor opened with O_DIRECTORY.
  explicit PosixDirectory(int fd) : fd_(fd) {}

  Result<std::vector<std::string>> ReadNames() override;
  EntryInfo Lookup(std::string_view name, Follow follow) override;
  EntryInfo Info() override;
  Result<AccessListRead> ReadAccessList() override;
  // From /proc (posix_mounts.h).
  MountFacts Mount() override;
  Result<std::unique_ptr<Directory>> OpenDirectory(
      std::string_view name) override;
  Result<std::unique_ptr<File>> OpenFile(std::string_view name,
                                         OpenMode mode) override;
  Result<std::unique_ptr<BackupFile>> CreateNew(std::string_view name) override;
  Status Rename(std::string_view from, std::string_view to) override;
  Status Remove(std::string_view name) override;
  Status Sync() override;
  Result<std::unique_ptr<Entry>> OpenEntry(std::string_view name) override;
  Result<std::unique_ptr<File>> OpenFileByName(std::string_view name,
                                               OpenMode mode) override;

 private:
  Descriptor fd_;
};

// The directory `path` starts from: "/" for an absolute path, else the
// current directory; `*rest` is what follows the root. One on a FUSE mount
// is held only as a place to look names up from (as one that may be passed
// but not read), so that its open asks the server nothing before its mount
// is judged.
Result<std::unique_ptr<Directory>> OpenStartDirectory(std::string_view path,
                                                      std::string_view* rest);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_DIRECTORY_H_
