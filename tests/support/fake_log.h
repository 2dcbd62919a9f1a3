// SPDX-License-Identifier: MIT
// The in-memory system's operations as typed values: what each file and
// directory operation was made on (for its log, and for the knob that
// decides how each is answered), and the questions tests ask of a run's log,
// written once.
#ifndef NICKTOOL_TESTS_SUPPORT_FAKE_LOG_H_
#define NICKTOOL_TESTS_SUPPORT_FAKE_LOG_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nicktool {

// Each operation of the fake's handles, by the call that makes it.
enum class OpKind {
  // The system, and a directory handle.
  kStart,       // OpenStart
  kNames,       // ReadNames
  kLookup,      // Lookup
  kDirInfo,     // Directory::Info
  kOpenDir,     // OpenDirectory
  kOpen,        // OpenFile (a name followed)
  kCreate,      // CreateNew
  kRename,      // Rename (`to`: the new name)
  kRemove,      // Remove
  kDirSync,     // Directory::Sync
  kEntry,       // OpenEntry
  kOpenByName,  // OpenFileByName
  // An entry handle.
  kEntryInfo,  // Entry::Info
  kReadLink,   // ReadLink
  kAsDir,      // OpenAsDirectory
  kAsFile,     // OpenAsFile
  kOwnName,    // OwnName
  kMount,      // Entry::Mount, and Directory::Mount
  // A file handle.
  kRead,       // ReadAt (offset, length asked)
  kWrite,      // WriteAt (offset, length asked)
  kSize,       // Size
  kTruncate,   // Truncate (length)
  kSync,       // File::Sync
  kInfo,       // File::Info
  kLock,       // LockForEditing
  kOwner,      // SetOwner
  kGroup,      // SetGroup
  kMode,       // SetMode
  kCopyAcl,    // CopyAccessListFrom
  kMatchAcl,   // MatchAccessList
  kReadAcl,    // ReadAccessList (of a file or a directory)
  kSetAcl,     // SetAccessList
  kReserve,    // Reserve (length)
  kSyncFs,     // SyncFileSystem
  kCopyRange,  // CopyRangeFrom (offset, length asked)
  kClose,      // Close
};

// One operation as it was made.
struct Op {
  OpKind kind = OpKind::kStart;
  // The stored name it was made on ("" for the current directory; for a
  // start, "/" or ".").
  std::string name = {};
  int64_t offset = 0;
  int64_t length = 0;
  // An open: for writing. A rename: the new stored name.
  bool for_writing = false;
  std::string to = {};
  // Its 1-based number in the run.
  int64_t step = 0;

  // As one line, for a trace: "read USER.BBS 0 180", "asfile X rw".
  std::string Text() const;
};

// How the fake answers an operation.
enum class Answer {
  kMade,  // as a working system would
  kFailed,
  // The system declines on its own grounds, each kind as its call says: a
  // create is refused (IoFault::kRefused), a lock is held by another run, an
  // access list that is there cannot be copied (none to copy is fine), a
  // reopen is not offered; every other kind simply fails.
  kRefused,
  // A write writes the first half of its bytes and then fails; any other
  // kind fails.
  kShort,
  // A read waits, as a /proc file's may, for bytes that never come, until
  // the termination signal comes; it then ends by the signal
  // (IoFault::kEndedBySignal), or fails where no signal is to come. Any
  // other kind fails.
  kWaits,
};

// An answer and the error number a failure of it carries (errno's
// numbering); 0 for the answer's own: EIO where it fails (a short write's
// failure, and a wait no signal ends, among them), EACCES where it is
// refused (EEXIST for a name taken, EWOULDBLOCK for a lock held, ENOENT for
// no /proc to reopen from).
struct Reply {
  Answer answer = Answer::kMade;
  int64_t code = 0;
};

// --- Questions over a run's log ---
// Names match where the operation's stored name starts with `name` (so
// ".nicktool-backup-" is any temporary copy); an empty `name` matches all.
// Steps are 1-based, as the fake numbers them; 0 stands for none.

// The step of the `nth` (1-based) operation of `kind` on `name`.
int64_t StepOf(const std::vector<Op>& log, OpKind kind,
               std::string_view name = "", int nth = 1);
// The step of the last such operation.
int64_t LastStepOf(const std::vector<Op>& log, OpKind kind,
                   std::string_view name = "");
// How many such operations were made.
int64_t CountOf(const std::vector<Op>& log, OpKind kind,
                std::string_view name = "");
// Whether `op` is of `kind` on `name`, as above.
bool Matches(const Op& op, OpKind kind, std::string_view name = "");

// The backup's copy reads the user file while its target is open: from
// the first operation on a name created, or reopened for writing from its
// entry, to the last one on that name; the user file `name` itself (its
// whole stored name) is never such a target. The walk's reads of the user
// file are its other reads: its blocks, and the read of each record's head
// (kRecordHead bytes, IsHeadRead) right before the record is listed or
// written. The step of the `nth` (1-based) block read of the walk, and of
// the copy's `nth` read.
int64_t WalkReadStep(const std::vector<Op>& log, std::string_view name,
                     int nth = 1);
int64_t CopyReadStep(const std::vector<Op>& log, std::string_view name,
                     int nth = 1);
// Whether `op` is a read of exactly one record's head.
bool IsHeadRead(const Op& op);
// The step of the `nth` (1-based) read of the head of the record at
// `record` in `name`.
int64_t HeadReadStep(const std::vector<Op>& log, std::string_view name,
                     int64_t record, int nth = 1);
// Whether the walk read the user file `name` at all.
bool Walked(const std::vector<Op>& log, std::string_view name);
// Whether the bytes [offset, offset + length) of `name` lie within the
// block its reader read last, wherever its blocks begin and end: the bytes
// its last block read asked for, together with those of the block reads
// just before it that asked up to the same end (a reader filling its block
// after a short answer asks again from where the answer stopped).
bool InLastRead(const std::vector<Op>& log, std::string_view name,
                int64_t offset, int64_t length);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_FAKE_LOG_H_
