// SPDX-License-Identifier: MIT
// What a run killed during its backup leaves beside the backup, and its
// clean-up by the next writing run: names taken away, never a file written
// but where a name cannot be removed.
#ifndef NICKTOOL_GUARD_LEFTOVERS_H_
#define NICKTOOL_GUARD_LEFTOVERS_H_

#include "files/found_file.h"
#include "platform/system.h"

namespace nicktool {

// What the clean-up left at the backup's temporary name
// (TemporaryNameOf in platform/temporary_name.h).
enum class TemporaryNameState {
  kFree,   // nothing there now: a new copy may be made under it
  kInUse,  // another run holds the file there (its lock): it is making a
           // copy for the same backup, and the file is left alone
  kStuck,  // something stays there whose name could not be removed
};

// Once this run holds (or could not be refused) the editing lock on the
// user file (`user_file`; null when none was found, and then nothing is
// done), takes away what runs killed during their copy left beside the
// user file's backup, one name at a time: the temporary name of the
// backup BackupNameOf gives for the name found, the older backup moved
// aside under MovedAsideNameOf (unless the temporary name is in use), and,
// where the directory's names can be read, every name of an older form of
// the program's temporary names (".nicktool-backup-", ".nicktool-replaced-").
// Each name is held as an entry and never followed: a regular file there is
// reopened from that handle and its lock asked for, and one another run
// holds is left alone; anything else there, and a file no run holds, has
// its name removed. Where the removal is refused, a regular file of one
// name, owned by the running user or the user file's owner and no more
// open than its backup would be (NoWiderThanAllowed), is emptied through a
// handle reopened from its entry for writing; without a way to reopen it
// (no /proc) it stays as it is. A name of the user file itself is never
// touched. Names removed are made durable: the directory synced, or, where
// that fails, the file system through the user file. What it finds at the
// temporary name is the answer; failures are otherwise silent.
TemporaryNameState RemoveLeftovers(FileSystem& files, FoundFile* user_file);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_LEFTOVERS_H_
