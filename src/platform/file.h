// SPDX-License-Identifier: MIT
// An open file as the system hands it over: the handle the walk and the
// backup read, write, sync and lock, with what the system says of it. What
// only the file a backup writes is given (its owner, mode and access list
// set, its space set aside, a copy into it) is in platform/backup_file.h.
#ifndef NICKTOOL_PLATFORM_FILE_H_
#define NICKTOOL_PLATFORM_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/io_result.h"

namespace nicktool {

// How a file is opened. No mode ever creates a file.
enum class OpenMode { kReadOnly, kReadWrite };

// What a name in a directory refers to.
enum class EntryKind { kMissing, kRegular, kDirectory, kSymlink, kOther };

// Which file an entry or a handle is: two equal ids are the same file (the
// same device and inode, or volume and file index).
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What the system says of a file: of an open handle, or of a name in a
// directory. On a system without numbered owners, `owner` and `group` are
// -1 and `mode` is 0.
struct EntryInfo {
  EntryKind kind = EntryKind::kMissing;  // kMissing: no such entry, or it
                                         // could not be looked at
  // For kMissing, why, where the system said (no such entry among the
  // reasons).
  std::optional<IoError> error = std::nullopt;
  FileId id;
  uint64_t links = 0;  // how many names the file has (hard links)
  int64_t owner = -1;  // the owning user's number
  int64_t group = -1;  // the owning group's number
  uint32_t mode = 0;   // permission bits (0777 at most)
  // Users other than the owner may write it; for a directory: add, remove
  // or rename its entries (group- or world-writable, sticky or not).
  bool others_may_write = false;
  // The sticky bit: in a directory, only an entry's owner and the
  // directory's owner (and the superuser) may remove or rename the entry.
  bool sticky = false;
  // The set-group-id bit: in a directory, new entries take its group.
  bool set_group_id = false;
};

// What the system says of a file it could not look at: kMissing, and why.
inline EntryInfo MissingEntry(IoError error) {
  EntryInfo info;
  info.error = std::move(error);
  return info;
}

// Which users an entry of a POSIX access list speaks for, beside those the
// permission bits speak for (the owner's bits, the mask in the group bits,
// and others' bits).
enum class AccessTag {
  kNamedUser,    // the user `id`
  kOwningGroup,  // the file's own group (its rights, the mask applying)
  kNamedGroup,   // the group `id`
};

// One such entry: `perm` holds read (4), write (2) and search or execute
// (1) as the mode's bits do, before the mask.
struct AccessEntry {
  AccessTag tag = AccessTag::kOwningGroup;
  uint32_t perm = 0;
  int64_t id = -1;  // -1 for kOwningGroup
  friend bool operator==(const AccessEntry&, const AccessEntry&) = default;
};

// What reading an access list from a handle found. A list that is there,
// or may be, and cannot be read as one (a failed read, an NFSv4 list) is a
// failure of the read.
struct AccessListRead {
  enum class State {
    kNone,  // no list (or the file system keeps none): the permission bits
            // say it all
    kRead,  // `entries` is the list
  };
  State state = State::kNone;
  // For kRead, in the order stored: the named users', the owning group's
  // and the named groups' entries.
  std::vector<AccessEntry> entries;
};

// A file's access list in its system's own form, read whole from the
// handle, for giving another file of the same system exactly that list, or
// comparing one with it (platform/backup_file.h): the bytes the system
// keeps (the access-list attribute on Linux, the discretionary list on
// Windows); empty where the file has none (or its volume keeps none).
struct StoredAccessList {
  std::string bytes;
};

// What a system's own copy between two open files needs of the file it
// copies from (BackupFile::CopyRangeFrom): which system opened it (a tag
// of that system's own: the address of an object only it has) and the
// number it knows the open file by (a POSIX descriptor, the fake's
// identity). A system copies from none but its own files: from any other,
// or where `system` is null (a system that copies between no two files),
// the copy goes through the program's buffer instead.
struct CopySource {
  const void* system = nullptr;
  int64_t number = -1;
};

// An open file, read and written at byte offsets (0 is the first byte).
// Closing happens in Close() or, failing that, in the destructor. Each
// failure answers the system's error (platform/io_result.h), its path
// empty: the handle knows no name.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;

  // Reads up to `n` bytes at `offset` into `buf`. Answers the number of
  // bytes read, fewer than `n` only when the end of the file was reached;
  // the error of a failed read, at the byte where it failed (kEndedBySignal
  // when it waited and a termination signal came: nothing more was read,
  // and the run is to end by that signal rather than report a failure).
  virtual Result<int64_t> ReadAt(int64_t offset, char* buf, int64_t n) = 0;

  // Writes `n` bytes at `offset`, growing the file when needed. Succeeds
  // when every byte was written; a write that failed part way answers its
  // error at the first byte not known to be written (the bytes before it
  // are in the file, those after it are not, and the one at it may be
  // either).
  virtual Status WriteAt(int64_t offset, const char* data, int64_t n) = 0;

  // The file's length in bytes now (another program may have changed it
  // since it was opened).
  virtual Result<int64_t> Size() = 0;

  // Sets the file's length to `length`.
  virtual Status Truncate(int64_t length) = 0;

  // Sends every byte written so far to the disk itself, as fsync does, and
  // waits until it is there; fails when the system reported a failure.
  virtual Status Sync() = 0;

  // What the system says of the open file now; kind kMissing, with its
  // error, when it cannot be read.
  virtual EntryInfo Info() = 0;

  // Takes the editing lock: exclusive, taken at once or not at all, and met
  // only by other runs of this program (never by the reads, writes and
  // record locks of a board). It stays held until this handle is closed. A
  // second call on a handle that holds it succeeds again. kHeldByAnother
  // where another run holds it (nothing was changed); any other failure
  // (kNotOffered where the file system offers no such lock) leaves the run
  // to go on without one.
  virtual Status LockForEditing() = 0;

  // Makes the handle ready for writes where it was opened for reading only
  // on a system that opens that way first (Windows); nothing elsewhere.
  // Fails where the system refused (the writes will then fail); succeeds
  // elsewhere, where writes the file does not allow still fail afterwards.
  virtual Status PrepareForWrites() { return {}; }

  // This file's access list, read from the handle. The default, for a
  // system without POSIX lists (Windows, whose files have no numbered
  // owners): kNone.
  virtual Result<AccessListRead> ReadAccessList() { return AccessListRead{}; }

  // This file's access list as its system stores it (StoredAccessList),
  // read from the handle: on Windows its discretionary list. Fails where
  // one is there and cannot be read (on Linux an NFSv4 list among the
  // reasons). The default, for a system that keeps no lists: none.
  virtual Result<StoredAccessList> ReadStoredAccessList() {
    return StoredAccessList{};
  }

  // Makes everything written on this file's whole file system durable (as
  // syncfs does), for an entry change whose directory cannot be synced
  // itself. Fails where the system reported a failure; the default, for a
  // system that offers no such sync: kNotOffered.
  virtual Status SyncFileSystem() {
    return IoError{.op = IoOp::kSyncFileSystem, .fault = IoFault::kNotOffered};
  }

  // What the system's own copy needs to copy from this file (CopySource).
  // The default, for a system that copies between no two files: nothing.
  virtual CopySource AsCopySource() const { return {}; }

  // Closes the file; fails when the system reported a failure, and the
  // file is closed either way: no further call may be made.
  virtual Status Close() = 0;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_FILE_H_
