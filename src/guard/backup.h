// SPDX-License-Identifier: MIT
// The backup copy made before any option that can clear aliases.
#ifndef NICKTOOL_GUARD_BACKUP_H_
#define NICKTOOL_GUARD_BACKUP_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/console_writer.h"
#include "core/invocation.h"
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

// For the options whose row asks for a backup: true when the path cannot
// give one (too short for a backup name, or a copy command too long), after
// printing the "Illegal function call" report; the run then ends. False,
// printing nothing, otherwise.
[[nodiscard]] bool BackupRefused(System& system, ConsoleWriter& out,
                                 const Invocation& call);

// Makes the backup for the options whose row asks for one, once
// BackupRefused has let the path through; does nothing for the others. The
// backup goes beside the user file as it was found, named by the rule of
// BackupName applied to that name (user.bbs gives user.BAK), and is written
// the safe way, else, where its directory or file system refuses that, into
// the existing backup file itself. Returns false when the run must end: no
// copy buffer has printed "Out of memory"; an in-place copy that failed
// after emptying the earlier backup has printed "Illegal function call"; a
// termination signal during the copy prints nothing. Any other failed copy
// is silent and returns true, so the program carries on.
[[nodiscard]] bool MakeBackup(System& system, ConsoleWriter& out,
                              const Invocation& call);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_H_
