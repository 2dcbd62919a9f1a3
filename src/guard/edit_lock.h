// SPDX-License-Identifier: MIT
// One editing run at a time: the lock the writing options take on the user
// file before they copy or change anything.
#ifndef NICKTOOL_GUARD_EDIT_LOCK_H_
#define NICKTOOL_GUARD_EDIT_LOCK_H_

#include <string_view>

#include "console/console_writer.h"
#include "files/found_file.h"
#include "platform/system.h"

namespace nicktool {

// Takes the editing lock on the user file found at the start (`user_file`; null
// when none was found), held until that handle is closed; `shown_path` is
// the path as messages show it. Returns false when another run holds it,
// after printing "ERROR: File <shown_path> is being changed by another
// run." and an empty line; the run then ends with nothing copied or
// written.
// Returns true otherwise, also when no lock could be taken at all (a
// missing file, a file system without such locks): the run goes on
// unlocked, as it would without this step.
[[nodiscard]] bool LockUserFile(ConsoleWriter& out, std::string_view shown_path,
                                FoundFile* user_file);

// Prints the in-use message for the backup of the user file found by the
// name `found_name`, another run being at its copy: as LockUserFile's, with
// the backup's path as messages show it, the user file's path as they show
// it (`shown_user_path`) with its last name (after its last slash or
// backslash, else after the system's root, as in "C:DB") replaced by the
// name BackupNameOf gives for `found_name`, a to z made A to Z. Never fails.
void PrintBackupInUse(FileSystem& files, ConsoleWriter& out,
                      std::string_view shown_user_path,
                      std::string_view found_name);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_EDIT_LOCK_H_
