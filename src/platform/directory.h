// SPDX-License-Identifier: MIT
// An open directory and one entry of it, as the system hands them over:
// names looked up, files opened, made, renamed and removed, all through a
// handle held rather than by a path looked up again.
#ifndef NICKTOOL_PLATFORM_DIRECTORY_H_
#define NICKTOOL_PLATFORM_DIRECTORY_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace nicktool {

// Whether a final symbolic link is followed to what it names.
enum class Follow { kNoFollow, kFollow };

class Directory;

// A name a directory lists, and the short (8.3) name by which the system
// also finds that entry; empty where it keeps none.
struct ListedName {
  std::string name;
  std::string short_name;
};

// How much the system could tell of the mount a handle lies on.
enum class MountTable {
  kRead,          // its line of the system's mount table was read: `id` and
                  // `fuse_mounter` below say which mount it is
  kUnreadable,    // the table could not be read (no /proc): `id` alone
  kNoUserMounts,  // the system mounts no file system that a user's program
                  // serves (Windows): there is nothing to tell
};

// Which mount an entry or a directory lies on, read without asking the file
// system there anything, so that it can be asked before any stat, read or
// lookup through the handle: a FUSE server may never answer those, and a
// wait for its answer cannot be ended, not even by SIGKILL.
struct MountFacts {
  MountTable table = MountTable::kUnreadable;
  // Which mount it is: two equal ids, one mount (where the system names no
  // mount, one device, and every FUSE mount has a device of its own); 0
  // where not even that could be told.
  uint64_t id = 0;
  // For a FUSE file system (type fuse, fuse.*, fuseblk): the user who
  // mounted it (its user_id=; -1 where the table gives none). Nothing for
  // any other file system, and where the table could not be read.
  std::optional<int64_t> fuse_mounter = std::nullopt;
};

// One entry of a directory, held by a handle of its own: opened once by its
// name, without following a symbolic link and without opening what it
// names, so that a device, a pipe or a socket sees no open. Every fact of
// the entry is read from this handle, never by its name again.
class Entry {
 public:
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  virtual ~Entry() = default;

  // What the system says of the entry held (of a link itself, for a
  // link); kind kMissing, with its error, when it cannot be read.
  virtual EntryInfo Info() = 0;

  // The mount the entry held lies on (for a mount point, the mount on it),
  // asking its file system nothing.
  virtual MountFacts Mount() = 0;

  // The text of the symbolic link held ('/'-separated; absolute where the
  // system's RootLength says so); fails when it is not a link or cannot be
  // read.
  virtual Result<std::string> ReadLink() = 0;

  // The directory held, opened from this handle; kWrongKind when it is not
  // a directory, or the system's error when it cannot be opened.
  virtual Result<std::unique_ptr<Directory>> OpenAsDirectory() = 0;

  // The name by which its directory lists the entry held, spelled as it
  // lists it: on Windows its long name read from the handle, whichever of
  // its names (its short name, another letter case) opened it; on POSIX,
  // where an entry has one name, the name it was opened by. Fails when it
  // cannot be read.
  virtual Result<std::string> OwnName() = 0;

  // The regular file held, opened for reading (and writing) from this
  // handle, never by a name, without blocking on it. kWrongKind when the
  // entry is not a regular file (nothing else is ever opened) or the file
  // opened is not the one held; kNotOffered when the system cannot open
  // from a handle at all (no /proc/self/fd): the caller may only open it by
  // name, where that is safe; the system's error when access is refused.
  virtual Result<std::unique_ptr<File>> OpenAsFile(OpenMode mode) = 0;
};

// An open directory, held by a handle: names are looked up in the directory
// the handle was opened on, whatever is renamed around it later. Each
// failure answers the system's error (platform/io_result.h), with the name
// the call was given as its path.
class Directory {
 public:
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  virtual ~Directory() = default;

  // The names of its entries, in no order; fails when they cannot all be
  // read.
  virtual Result<std::vector<std::string>> ReadNames() = 0;

  // The same names, each with its short name where the system keeps one
  // (Windows): one reading of the directory. Elsewhere ReadNames' names
  // with no short names.
  virtual Result<std::vector<ListedName>> ReadListedNames() {
    Result<std::vector<std::string>> plain = ReadNames();
    if (!plain.ok()) return std::move(plain.error());
    std::vector<ListedName> names;
    for (std::string& name : *plain) names.push_back({std::move(name), ""});
    return names;
  }

  // What `name` in this directory is, following a final link or not; kind
  // kMissing, with its error, where there is none or it cannot be looked
  // at.
  virtual EntryInfo Lookup(std::string_view name, Follow follow) = 0;

  // What the system says of this directory itself.
  virtual EntryInfo Info() = 0;

  // This directory's access list, read from the handle held (also where it
  // is held only to be passed through). The default, for a system without
  // POSIX lists: kNone.
  virtual Result<AccessListRead> ReadAccessList() { return AccessListRead{}; }

  // The mount this directory lies on, asking its file system nothing.
  virtual MountFacts Mount() = 0;

  // Opens the directory `name` names (a link to one is followed); fails
  // when there is none, or it cannot be opened.
  virtual Result<std::unique_ptr<Directory>> OpenDirectory(
      std::string_view name) = 0;

  // Opens the existing regular file `name` names (a final link is
  // followed), never blocking on a pipe or a device. Fails when there is
  // none, when it is not a regular file (kWrongKind), or when access is
  // refused.
  virtual Result<std::unique_ptr<File>> OpenFile(std::string_view name,
                                                 OpenMode mode) = 0;

  // Makes a new empty file named `name`, opened for reading and writing,
  // only where no entry has that name: a link there is not followed, and
  // the name taken answers kExists. Only the running user can read or write
  // it (mode 0600, or an access list for that user alone); another handle
  // of it may still be had from its entry (OpenEntry, Entry::OpenAsFile).
  // kRefused where the directory or its file system does not let this
  // user make a file there (no write right, read-only); any other failure
  // (a full disk, a lost directory) is the system's error.
  virtual Result<std::unique_ptr<File>> CreateNew(std::string_view name) = 0;

  // Renames `from` over `to`, both names in this directory, replacing
  // whatever `to` named (a file or a link). On POSIX the replacement is one
  // step. Windows replaces no open file, so there `to` may first be moved
  // aside, under a fixed name that the next writing run takes away, and
  // `from` then takes its name: in between, `to` names nothing. Fails when
  // refused (`to` names a directory, say), and nothing changed; where the
  // second step fails, what `to` named is moved back to it.
  virtual Status Rename(std::string_view from, std::string_view to) = 0;

  // Removes the name `name`; fails when refused.
  virtual Status Remove(std::string_view name) = 0;

  // Makes the directory's entries durable on disk (after a rename); fails
  // when the system reported a failure.
  virtual Status Sync() = 0;

  // Opens the entry `name` (one name; ".." is this directory's parent, the
  // root's being the root) as an Entry, following nothing. Fails when
  // there is none or it cannot be opened.
  virtual Result<std::unique_ptr<Entry>> OpenEntry(std::string_view name) = 0;

  // Opens the regular file `name` by name, without following a final link
  // and without blocking on it, for a system that cannot reopen an Entry.
  // Safe only where no one else may change this directory's names. Fails
  // when it is missing, a link, not a regular file, or access is refused.
  virtual Result<std::unique_ptr<File>> OpenFileByName(std::string_view name,
                                                       OpenMode mode) = 0;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_DIRECTORY_H_
