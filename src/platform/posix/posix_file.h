// SPDX-License-Identifier: MIT
// Files on a POSIX system, through descriptors: reads and writes at
// offsets, lengths, syncs, the editing lock and what the file's descriptor
// says of it. The file a backup writes is posix_backup_file.h's.
#ifndef NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
#define NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_

#include <cstdint>

#include "platform/file.h"
#include "platform/posix/posix_descriptor.h"

namespace nicktool {

// The tag of the POSIX layer's CopySource: its number is a descriptor.
inline constexpr char kPosixCopySource = 0;

class PosixFile : public virtual File {
 public:
  // Asked before a call interrupted by a signal (EINTR) is made again: true
  // ends the call with kEndedBySignal instead.
  using EndingPending = bool (*)();

  // Takes ownership of the open descriptor `fd`. An interrupted read or
  // copy ends when a deferred termination signal is pending
  // (PendingTerminationSignal), or, given `ending_pending`, when it says so.
  explicit PosixFile(int fd);
  PosixFile(int fd, EndingPending ending_pending)
      : fd_(fd), ending_pending_(ending_pending) {}

  Result<int64_t> ReadAt(int64_t offset, char* buf, int64_t n) override;
  Status WriteAt(int64_t offset, const char* data, int64_t n) override;
  Result<int64_t> Size() override;
  Status Truncate(int64_t length) override;
  Status Sync() override;
  EntryInfo Info() override;
  Status LockForEditing() override;
  Result<AccessListRead> ReadAccessList() override;
  // The access-list attribute's bytes.
  Result<StoredAccessList> ReadStoredAccessList() override;
  Status SyncFileSystem() override;
  // The descriptor, for copy_file_range.
  CopySource AsCopySource() const override {
    return {.system = &kPosixCopySource, .number = fd_.get()};
  }
  Status Close() override;

  int fd() const { return fd_.get(); }

 protected:
  // Whether a call interrupted by a signal is to end (see EndingPending).
  bool Ending() const { return ending_pending_(); }

 private:
  Descriptor fd_;
  EndingPending ending_pending_;
  bool locked_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_POSIX_POSIX_FILE_H_
