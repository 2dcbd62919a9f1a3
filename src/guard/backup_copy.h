// SPDX-License-Identifier: MIT
// Copying the user file's bytes into a backup file: the whole copy over
// what the target held, and the copy into the existing backup file itself
// for a directory that refuses a new file.
#ifndef NICKTOOL_GUARD_BACKUP_COPY_H_
#define NICKTOOL_GUARD_BACKUP_COPY_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/console_rules.h"
#include "console/console_writer.h"
#include "files/found_file.h"
#include "guard/backup.h"
#include "platform/system.h"

namespace nicktool {

// How a copy of the data went.
enum class DataCopy { kDone, kFailed, kInterrupted };

// Whether a termination signal may cut a copy short.
enum class Interruption { kAllowed, kNotAllowed };

// How far a copy came: the bytes copied, and whether a write (or the
// system's copy) was ever tried, which may have changed the target; and
// where it failed, the error of the call that failed.
struct CopyProgress {
  int64_t copied = 0;
  bool began = false;
  std::optional<IoError> failure = std::nullopt;
};

// Copies the whole of `from` into `to` from its first byte on, over
// whatever `to` held there, by the system's copy where it offers one, else
// through `buffer`; `*progress` says how far it came. kDone once every byte
// is copied; kFailed where a call failed (its error in `*progress`);
// kInterrupted where `interruption` allows it and `process` has a
// termination pending before a piece.
DataCopy CopyWhole(Process& process, File& from, BackupFile& to,
                   std::span<char> buffer, Interruption interruption,
                   CopyProgress* progress);

// The copy into the existing backup file itself, for a directory that
// refuses a new file. The name is held as an entry and the file reopened
// from it, never opened by its name, so that nothing exchanged with the
// name meanwhile (a pipe) sees an open; without a way to reopen it (no
// /proc) there is no copy. Only a plain file of one name, not the user
// file, owned by the user file's owner or the running user and already no
// more open than a new backup would be is written: a reader may hold it
// open, and what its access let in cannot be taken back. Its space is set
// aside first where the system can, so a full disk leaves it as it was;
// then the copy goes over the old content, the length is set and the file
// synced. Ends the run when the copy failed after it began to change the
// older backup (emptied, and the report printed).
// MakeBackup's answer but for the failure's path: fresh where the copy was
// made, else go_on with the failed call's error where one failed (the older
// backup as it was), or the run's end as above. `target` is the backup's
// name in `directory`, `source` the user file's facts and `buffer` the copy
// buffer.
BackupResult CopyIntoExisting(FileSystem& files, const KeyWait& wait,
                              ConsoleWriter& out, Directory& directory,
                              const std::string& target, FoundFile& user_file,
                              const EntryInfo& source, std::span<char> buffer);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_COPY_H_
