// SPDX-License-Identifier: MIT
// Who may read the backup: never a user who could not read the user file
// by the way the walk came to it.
#ifndef NICKTOOL_GUARD_BACKUP_ACCESS_H_
#define NICKTOOL_GUARD_BACKUP_ACCESS_H_

#include <cstdint>
#include <vector>

#include "files/access_rules.h"
#include "files/found_file.h"
#include "platform/system.h"

namespace nicktool {

// The widest access a backup of the user file may have.
struct BackupAccess {
  // The user file's owner may be given the backup: they could search every
  // directory the walk came through (or are the superuser or the running
  // user).
  bool owner = true;
  // Its permission bits (with a list, the group bits are the list's mask)
  // and its list, narrowed from the user file's own.
  uint32_t mode = 0;
  std::vector<AccessEntry> list;
  bool list_narrowed = false;  // `list` differs from the user file's
};

// The user file's own access (`user_file.permissions`) for a backup owned
// by `owner` and of the group `group`, less every right of those who could
// not search every directory the walk came through (`user_file.path`), as
// the kernel would judge them: a named user's entry unless that user could;
// the owning group's rights unless `group` is the user file's and every
// member the database lists could; a named group's entry unless every
// member could; others' bits unless every user the backup does not single
// out (files/access_rules.h) could. A named entry keeps no rights rather
// than going, so that its user does not fall back on another class. A right
// that cannot be shown to be held by the same people on both sides
// (members that cannot be listed) is dropped. On a system without numbered
// owners, the user file's own.
BackupAccess WidestBackupAccess(FileSystem& files, const FoundFile& user_file,
                                int64_t owner, int64_t group);

// Gives `copy`, a new file not yet holding a byte of the user file, access
// no wider than WidestBackupAccess allows for the owner and group it ends
// up with: the user file's owner where allowed and the running user may
// give it, its group where that may be set, the list (else only the owner
// keeps rights), and those bits. What the copy has already is not set
// again. Fails, with the error of the call that failed, when the copy
// cannot be made so private.
Status NarrowAccess(FileSystem& files, FoundFile& user_file, BackupFile& copy);

// Whether the existing file `backup` (its handle said `there`) is already
// no more open than a new backup of its owner and group would be: owned by
// the user file's owner only where they may be given it, and either no list
// of its own with each class's bits no wider than WidestBackupAccess gives
// that class, or exactly that list with bits no wider. Nothing is changed:
// a reader that opened it before keeps what it had.
bool NoWiderThanAllowed(FileSystem& files, FoundFile& user_file,
                        BackupFile& backup, const EntryInfo& there);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_ACCESS_H_
