// SPDX-License-Identifier: MIT
// The backup made under its temporary name and committed over the backup's
// name, or, where the directory refuses a new file, made into the existing
// backup.
#ifndef NICKTOOL_GUARD_BACKUP_COMMIT_H_
#define NICKTOOL_GUARD_BACKUP_COMMIT_H_

#include <string>

#include "console/console_rules.h"
#include "console/console_writer.h"
#include "core/invocation.h"
#include "files/found_file.h"
#include "guard/backup.h"
#include "guard/leftovers.h"
#include "platform/system.h"

namespace nicktool {

// The copy made under the temporary name and committed over `target`, or,
// where that cannot be had, made into the existing backup at `target`;
// MakeBackup's answer but for the failure's path.
// `derived` is the backup's name as BackupNameOf gives it (the temporary
// name is made from it), `target` the name it takes in the user file's
// directory (NameToUse) and `source` the user file's facts; `temporary` is
// RemoveLeftovers' answer for the temporary name. The copy is made under the
// temporary name, locked before its first byte, given its access, copied,
// and renamed over `target` (TemporaryFile::Commit), discarded where it
// gets no further. The run ends where MakeBackup says: the temporary name
// taken again or another run's lock (the in-use message printed), a rename
// not made durable ("Illegal function call" printed, `reported`), or a
// termination signal during the copy (silent). Throws std::bad_alloc when
// no copy buffer can be had, before any file is made.
BackupResult CopyAndCommit(FileSystem& files, const KeyWait& wait,
                           ConsoleWriter& out, const Invocation& invocation,
                           FoundFile& user_file, TemporaryNameState temporary,
                           const std::string& derived,
                           const std::string& target, const EntryInfo& source);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_COMMIT_H_
