// SPDX-License-Identifier: MIT
// The backup copy made before any option that can clear aliases.
#ifndef NICKTOOL_GUARD_BACKUP_H_
#define NICKTOOL_GUARD_BACKUP_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/console_rules.h"
#include "console/console_writer.h"
#include "platform/system.h"

namespace nicktool {

// The backup's name: the path as typed, less its last five characters (the
// separating blank and an extension such as .BBS), then ".BAK". Empty when
// the path is too short to give one.
std::optional<std::string> BackupName(std::string_view user_file_path);

// The copy command the backup stands for; its length decides whether the
// backup is refused.
std::string BackupCommand(std::string_view user_file_path,
                          std::string_view backup_name);

// True when the path as typed (`user_file_path`, with the blank that
// separated it from the option code) cannot give a backup (a last name shorter
// than four characters, which would put the backup in another directory, or a
// copy command too long), after printing the "Illegal function call" report;
// the run then ends. False, printing nothing, otherwise.
[[nodiscard]] bool BackupRefused(FileSystem& files, const KeyWait& wait,
                                 ConsoleWriter& out,
                                 std::string_view user_file_path);

// Makes the backup, once BackupRefused has let the path through; the
// output so far is flushed first. The backup goes into the directory the user
// file was found in (`user_file`; null when none was found, and then there is
// no copy), named by the rule of BackupName applied to the name found there
// (user.bbs gives user.BAK). It is copied from the open user file into a new
// file (named by TemporaryPrefix), no more open than the user file and than the
// walk's reach lets it be (guard/backup_access.h), synced, renamed over the
// backup name, and the rename made durable (the directory synced, else
// the copy's file system); a copy that does not get so far is discarded
// (guard/temporary_file.h). Where the directory refuses a new file, the
// copy goes into the existing backup file itself, when that is a plain
// file of the user file's owner or the running user that is already no
// more open than a new backup would be; its space is set aside first. A
// name that is the user file itself, or a directory, is never replaced.
// Returns false when the run must end: the rename could not be made
// durable, or an in-place copy failed after it began to change the
// earlier backup (then emptied), each after printing "Illegal function
// call"; a termination signal during the copy prints nothing. Any other
// failed copy is silent and returns true, so the program carries on.
// Throws std::bad_alloc when no copy buffer can be had, before any file
// is made. The report's wait is `wait`'s, and its process's pending end is
// what interrupts the copy.
[[nodiscard]] bool MakeBackup(FileSystem& files, const KeyWait& wait,
                              ConsoleWriter& out, FoundFile* user_file);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_H_
