// SPDX-License-Identifier: MIT
// The editing lock and the in-use message, for the user file and for its
// backup.
#include "guard/edit_lock.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "guard/backup.h"

namespace nicktool {

namespace {

// WriteLine already ends the message's line, so the EndLine after it makes the empty line.
void PrintInUse(ConsoleWriter& out, std::string_view shown_path) {
  out.WriteText("ERROR: File ");
  out.WriteText(shown_path);
  out.WriteLine(" is being changed by another run.");
  out.EndLine();
}

}  // namespace

bool LockUserFile(ConsoleWriter& out, std::string_view shown_path,
                  FoundFile* user_file) {
  if (user_file == nullptr) return true;
  // Tests for this one fault, not for success, so a lock that failed otherwise still returns true.
  if (!user_file->file->LockForEditing().Is(IoFault::kHeldByAnother)) {
    return true;
  }
  PrintInUse(out, shown_path);
  return false;
}

void PrintBackupInUse(FileSystem& files, ConsoleWriter& out,
                      std::string_view shown_user_path,
                      std::string_view found_name) {
  std::string name;
  // A found name under four characters has no backup name, so the loop adds nothing; "users" gives
  // "u.BAK", then "U.BAK".
  for (const char c : BackupNameOf(found_name).value_or("")) {
    name += AsciiUpper(c);
  }
  PrintInUse(out, PathBeside(files, shown_user_path, name));
}

}  // namespace nicktool
