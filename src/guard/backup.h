// SPDX-License-Identifier: MIT
// The backup copy made before any option that can clear aliases.
#ifndef NICKTOOL_GUARD_BACKUP_H_
#define NICKTOOL_GUARD_BACKUP_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/console_rules.h"
#include "console/console_writer.h"
#include "core/invocation.h"
#include "files/found_file.h"
#include "guard/leftovers.h"
#include "platform/system.h"

namespace nicktool {

// The backup's name for `name` (a file's name, or a path): less its last
// four characters (an extension such as .BBS), then ".BAK". Nothing when
// `name` is shorter than four characters.
std::optional<std::string> BackupNameOf(std::string_view name);

// The copy command the backup stands for, in the arithmetic of a command
// line: "COPY ", the path as typed followed by the `blanks_after_path`
// blanks that separated it from the option code, the same text less its
// last five characters (in the usual case the blank and ".BBS") with ".BAK",
// then " >NUL"; for a path of p characters and its one blank, 2p + 11
// characters. Nothing when there are not five characters to cut. Its
// length decides whether the backup is refused.
std::optional<std::string> BackupCommand(std::string_view path,
                                         size_t blanks_after_path);

// True when the path of `invocation` cannot give a backup (too short to cut
// five characters from, a last name shorter than four characters, which
// would put the backup in another directory, or a copy command longer than
// 124 characters), after printing the "Illegal function call" report; the
// run then ends (after WaitAfterRunFailure). False, printing nothing,
// otherwise.
[[nodiscard]] bool BackupRefused(FileSystem& files, ConsoleWriter& out,
                                 const Invocation& invocation);

// Makes the backup, once BackupRefused has let the path through; the
// output so far is flushed first. The backup goes into the directory the user
// file was found in (`user_file`; null when none was found, and then there is
// no copy), named by BackupNameOf from the name found there (user.bbs gives
// user.BAK). It is copied from the open user file into a new file made
// under the backup's one temporary name (TemporaryNameOf) and locked before
// its first byte, no more open than the user file and than the walk's reach
// lets it be (guard/backup_access.h), synced, renamed over the backup name
// once that temporary name is still its own, and the rename made durable
// (the directory synced, else the copy's file system); a copy that does not
// get so far is discarded (guard/temporary_file.h). Where the directory
// refuses a new file, or the clean-up could not take away what is at the
// temporary name (`temporary`, RemoveLeftovers' answer), the copy goes into
// the existing backup file itself, held as an entry and reopened from it,
// when that is a plain file of one name of the user file's owner or the
// running user that is already no more open than a new backup would be;
// its space is set aside first. A name that is the user file itself, or a
// directory, is never replaced. The run must end (`go_on` false) when the
// temporary name was taken again since the clean-up, or another run holds
// the new file's lock, after printing the in-use message for the backup
// (PrintBackupInUse with the user file's path as messages show it); when
// the rename could not be made durable, or an in-place copy failed after it
// began to change the earlier backup (then emptied), each after printing
// "Illegal function call" (`reported`: the run ends after
// WaitAfterRunFailure); and at a termination signal during the copy, which
// prints nothing. Any other failed copy is silent and the program
// carries on. Where a call to the system failed (or told of another run),
// `failure` is its error, with the backup's path (PathBeside the user
// file's path as typed) as its path. Throws std::bad_alloc when no copy
// buffer can be had, before any file is made. `wait`'s process's pending
// end is what interrupts the copy. `fresh` says whether a fresh backup was
// made, and `in_use` whether the run ends because another run is making the
// same backup; `path` is the backup's (PathBeside, as above; empty where
// the user file's name gives none).
struct BackupResult {
  bool go_on = true;
  std::optional<IoError> failure = std::nullopt;
  bool fresh = false;
  bool in_use = false;
  bool reported = false;
  std::string path = {};
};
[[nodiscard]] BackupResult MakeBackup(FileSystem& files, const KeyWait& wait,
                                      ConsoleWriter& out,
                                      const Invocation& invocation,
                                      FoundFile* user_file,
                                      TemporaryNameState temporary);

// `path` (a path as typed, or as messages show it) with its last name (what
// follows its last slash or backslash, else its root, as in "C:DB")
// replaced by `name`. Looks nothing up.
std::string PathBeside(FileSystem& files, std::string_view path,
                       std::string_view name);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_H_
