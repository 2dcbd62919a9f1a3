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

// Prints the in-use message for the file whose path as messages show it is
// `shown_path`: "ERROR: File <shown_path> is being changed by another run."
// and an empty line. Never fails.
void PrintInUse(ConsoleWriter& out, std::string_view shown_path);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_EDIT_LOCK_H_
