// SPDX-License-Identifier: MIT
// The file a backup writes on a POSIX system: a POSIX file that is also
// given its owner, group, mode and access list, has space set aside, and
// is copied into by the kernel.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_BACKUP_FILE_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_BACKUP_FILE_H_

#include <cstdint>
#include <vector>

#include "platform/backup_file.h"
#include "platform/posix/posix_file.h"

namespace nicktool {

class PosixBackupFile final : public PosixFile, public BackupFile {
 public:
  // Takes ownership of the open descriptor `fd` (see PosixFile).
  explicit PosixBackupFile(int fd) : PosixFile(fd) {}
  PosixBackupFile(int fd, EndingPending ending_pending)
      : PosixFile(fd, ending_pending) {}

  Status SetOwner(int64_t owner) override;
  Status SetGroup(int64_t group) override;
  Status SetMode(uint32_t mode) override;
  // The access-list attribute's bytes, set as they are.
  Result<AccessListCopy> CopyAccessList(
      const StoredAccessList& source) override;
  Status SetAccessList(const std::vector<AccessEntry>& entries,
                       uint32_t mode) override;
  // Compares the entries a list adds to the permission bits (the owning
  // group's, and each named user's and group's); the owner's, the mask
  // and others' are the permission bits themselves.
  Result<AccessListMatch> MatchAccessList(
      const StoredAccessList& source) override;
  Status Reserve(int64_t length) override;
  // copy_file_range from another POSIX file's descriptor.
  Result<int64_t> CopyRangeFrom(File& source, int64_t offset,
                                int64_t n) override;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_BACKUP_FILE_H_
