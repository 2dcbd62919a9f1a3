// SPDX-License-Identifier: MIT
// The backup's temporary copies, named after the user file they copy, and
// the clean-up of those a killed run left behind.
#ifndef NICKTOOL_GUARD_LEFTOVERS_H_
#define NICKTOOL_GUARD_LEFTOVERS_H_

#include <string>

#include "files/found_file.h"
#include "platform/system.h"

namespace nicktool {

// How every temporary copy of the file whose identity is `user_file_id`
// begins:
// ".nicktool-backup-<volume>-<index>-", both numbers in hexadecimal.
std::string TemporaryPrefix(const FileId& user_file_id);

// Once this run holds the editing lock on the user file (`user_file`; null
// when none was found): every entry of the user file's directory whose name
// has the user file's TemporaryPrefix, and that is a regular file of one name
// owned by the running user or by the user file's owner (never another
// user's, never the user file itself, each judged from its own open handle),
// is emptied and removed. A copy another run is making cannot be among them,
// since that run holds the lock. Does nothing without the lock, and fails
// silently.
void RemoveLeftovers(FileSystem& files, FoundFile* user_file);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_LEFTOVERS_H_
