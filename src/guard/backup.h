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

// Makes the backup for the options whose row asks for one; does nothing for
// the others. Returns false when the run must end: a path too short for a
// backup name, or one whose copy command would be too long, has printed the
// "Illegal function call" report, and no copy buffer the "Out of memory"
// one. A copy that fails in any other way is silent and returns true, so
// the program carries on.
[[nodiscard]] bool MakeBackup(System& system, ConsoleWriter& out,
                              const Invocation& call);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_H_
