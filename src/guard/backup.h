// The backup copy made before any option that can clear aliases.
#ifndef NICKTOOL_GUARD_BACKUP_H_
#define NICKTOOL_GUARD_BACKUP_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/console_writer.h"
#include "cli/command_line.h"
#include "platform/system.h"

namespace nicktool {

// True for the option codes that get a backup: those whose second or fourth
// character is "C".
bool WantsBackup(std::string_view option_code);

// The backup's name: the path as typed, less its last five characters (the
// separating blank and an extension such as .BBS), then ".BAK". Empty when
// the path is too short to give one.
std::optional<std::string> BackupName(std::string_view user_file_path);

// The copy command the backup stands for; its length decides whether the
// backup is refused.
std::string BackupCommand(std::string_view user_file_path,
                          std::string_view backup_name);

// Makes the backup for the clearing option codes; does nothing for the
// others. A path too short for a backup name, or one whose copy command
// would be too long, ends the program with the "Illegal function call"
// report; no copy buffer ends it with "Out of memory". A copy that fails in
// any other way is silent and the program carries on.
void MakeBackup(System& system, ConsoleWriter& out, const Invocation& call);

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_BACKUP_H_
