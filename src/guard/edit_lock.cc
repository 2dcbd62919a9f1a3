// SPDX-License-Identifier: MIT
// The editing lock and the in-use message, for the user file and for its
// backup.
#include "guard/edit_lock.h"

#include <algorithm>
#include <string>

#include "guard/backup.h"
#include "platform/letter_case.h"

namespace nicktool {

namespace {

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
  if (user_file->file->LockForEditing() != LockResult::kHeldByAnother) {
    return true;
  }
  PrintInUse(out, shown_path);
  return false;
}

void PrintBackupInUse(FileSystem& files, ConsoleWriter& out,
                      std::string_view shown_user_path,
                      std::string_view found_name) {
  const size_t cut = shown_user_path.find_last_of("/\\");
  std::string path(cut != std::string_view::npos
                       ? shown_user_path.substr(0, cut + 1)
                       : shown_user_path.substr(
                             0, std::min(files.RootLength(shown_user_path),
                                         shown_user_path.size())));
  for (const char c : BackupNameOf(found_name).value_or("")) {
    path += AsciiUpper(c);
  }
  PrintInUse(out, path);
}

}  // namespace nicktool
