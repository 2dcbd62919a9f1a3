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
  // The copy is given the user file's owner (where the running user may
  // give it): false where that owner could not reach the user file.
  bool owner = true;
  // Its permission bits (with a list, the group bits are the list's mask)
  // and its list, narrowed from the user file's own.
  uint32_t mode = 0;
  std::vector<AccessEntry> list;
  bool list_narrowed = false;  // `list` differs from the user file's
};

// The user file's own access (`user_file.permissions`), less every right
// of those who could not search every directory the walk came through
// (`user_file.path`), as the kernel would judge them: a named user's entry
// for that user; the owning group's, or a named group's, entry unless every
// member the database lists could; others' bits unless every class of every
// such directory lets them search; the owner's ownership unless the owner
// could. A right that cannot be shown to be held by the same people on both
// sides (members that cannot be listed) is dropped. On a system without
// numbered owners, the user file's own.
BackupAccess WidestBackupAccess(FileSystem& files, const FoundFile& user_file);

// Gives `copy`, a new file not yet holding a byte of the user file, access
// no wider than WidestBackupAccess allows: the user file's owner where
// allowed and the running user may give it, its group where that may be
// set (else the group gets no rights), the list (else only the owner keeps
// rights), and those bits. What the copy has already is not set again.
// False when the copy cannot be made so private.
bool NarrowAccess(FileSystem& files, FoundFile& user_file, File& copy);

// Whether the existing file `backup` (its handle said `there`) is already
// no more open than a new backup would be: its group the user file's or
// given no rights, and either no list of its own with each class's bits no
// wider than WidestBackupAccess gives that class, or exactly that list with
// bits no wider. Nothing is changed: a reader that opened it before keeps
// what it had.
bool NoWiderThanAllowed(FileSystem& files, FoundFile& user_file, File& backup,
                        const EntryInfo& there);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_ACCESS_H_
