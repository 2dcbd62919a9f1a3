// SPDX-License-Identifier: MIT
// The handle of a file the backup writes, a new copy or an older backup
// written in place: a File that may also be given an owner, a group,
// permission bits and an access list, have disk space set aside, and be
// copied into by the system itself. The user file is never opened so.
#ifndef NICKTOOL_PLATFORM_BACKUP_FILE_H_
#define NICKTOOL_PLATFORM_BACKUP_FILE_H_

#include <cstdint>
#include <vector>

#include "platform/file.h"

namespace nicktool {

// What copying an access list did.
enum class AccessListCopy {
  kCopied,  // the file has the source's list
  kNone,    // the source has none (or the volume keeps none); the file is
            // left with none of its own
};

// How a file's access list stands beside another file's.
enum class AccessListMatch {
  kNone,   // it has none of its own (or the volume keeps none): its
           // permission bits say it all
  kSame,   // it has exactly the other file's
  kOther,  // it has another
};

// A file the backup writes. What it needs of the file it copies is handed
// over as plain values (StoredAccessList) or read through the source's own
// CopySource; no call takes another system's file for one of its own.
class BackupFile : public virtual File {
 public:
  // Permission primitives for a file being made; each fails where the
  // system refused. A system without numbered owners or permission bits
  // accepts every call and does nothing.
  virtual Status SetOwner(int64_t owner) = 0;
  virtual Status SetGroup(int64_t group) = 0;
  virtual Status SetMode(uint32_t mode) = 0;

  // Gives this file the access list `source` (read from a file of the same
  // system, File::ReadStoredAccessList), or, where `source` is empty,
  // removes any this file has of its own (on Windows, where a file always
  // has one, leaves it). Fails where `source` holds a list this file could
  // not be given, or one this system cannot read.
  virtual Result<AccessListCopy> CopyAccessList(
      const StoredAccessList& source) = 0;

  // Gives this file the access list `entries` (as ReadAccessList gives
  // them; empty for none, removing any it has) with the permission bits
  // `mode` (the owner's, the mask and others'), in one step. Fails where
  // the system refused; the file keeps what it had, or a list no wider than
  // both. The default, for a system without POSIX lists: kNotOffered.
  virtual Status SetAccessList(const std::vector<AccessEntry>& /*entries*/,
                               uint32_t /*mode*/) {
    return IoError{.op = IoOp::kSetAccessList, .fault = IoFault::kNotOffered};
  }

  // How this file's access list stands beside `source` (read from a file of
  // the same system, File::ReadStoredAccessList); fails where this file's
  // cannot be read, or `source` is not a list of this system. The default:
  // kNotOffered.
  virtual Result<AccessListMatch> MatchAccessList(
      const StoredAccessList& /*source*/) {
    return IoError{.op = IoOp::kReadAccessList, .fault = IoFault::kNotOffered};
  }

  // Sets disk space aside for the first `length` bytes without changing
  // the file's length or content (fallocate with FALLOC_FL_KEEP_SIZE on
  // Linux, the allocation size on Windows). kNotOffered where the file
  // system sets no space aside this way (writes go on without); any other
  // failure: there is not that much space, or the request failed. The
  // default: kNotOffered.
  virtual Status Reserve(int64_t /*length*/) {
    return IoError{.op = IoOp::kReserve, .fault = IoFault::kNotOffered};
  }

  // Has the system copy up to `n` bytes of `source` from `offset` to the
  // same offset of this file, reading `source` by its CopySource. Answers
  // the bytes copied, 0 at the end of `source`; kEndedBySignal as ReadAt,
  // and kNotOffered where the system cannot copy between these two files
  // (`source` is another system's, or on another file system, say): the
  // caller copies through a buffer.
  virtual Result<int64_t> CopyRangeFrom(File& source, int64_t offset,
                                        int64_t n) = 0;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_BACKUP_FILE_H_
