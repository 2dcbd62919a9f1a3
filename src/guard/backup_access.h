// SPDX-License-Identifier: MIT
// Who may read the backup: never more users than could read the user file
// by the way the walk came to it.
#ifndef NICKTOOL_GUARD_BACKUP_ACCESS_H_
#define NICKTOOL_GUARD_BACKUP_ACCESS_H_

#include <cstdint>

#include "files/found_file.h"
#include "platform/system.h"

namespace nicktool {

// The widest permission bits a backup of the user file (`user_info`, as
// its handle tells) may have: the user file's own, less its group's where the
// group could not reach the user file, and less others' where they could
// not (`reach`, from the walk).
uint32_t WidestBackupMode(const EntryInfo& user_info, Reach reach);

// Gives `copy`, a new file not yet holding a byte of the user file, access
// no wider than WidestBackupMode allows: the user file's owner where the
// running user may give it, its group where that may be set (else the
// group gets no rights), its access list (else only the owner keeps
// rights), and those bits. What the copy has already is not set again.
// False when the copy cannot be made so private.
bool NarrowAccess(File& user_file, const EntryInfo& user_info, Reach reach,
                  File& copy);

// Whether the existing file `backup` (its handle said `there`) is already
// no more open than a new backup would be: bits no wider than
// WidestBackupMode, its group the user file's or given no rights, and no
// access list of its own or exactly the user file's. Nothing is changed:
// a reader that opened it before keeps what it had.
bool NoWiderThanAllowed(File& user_file, const EntryInfo& user_info,
                        Reach reach, File& backup, const EntryInfo& there);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_ACCESS_H_
