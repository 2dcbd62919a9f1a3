// SPDX-License-Identifier: MIT
// The editing lock and the in-use message.
#include "guard/edit_lock.h"

namespace nicktool {

bool LockUserFile(ConsoleWriter& out, std::string_view shown_path,
                  FoundFile* user_file) {
  if (user_file == nullptr) return true;
  if (user_file->file->LockForEditing() != LockResult::kHeldByAnother) {
    return true;
  }
  PrintInUse(out, shown_path);
  return false;
}

void PrintInUse(ConsoleWriter& out, std::string_view shown_path) {
  out.WriteText("ERROR: File ");
  out.WriteText(shown_path);
  out.WriteLine(" is being changed by another run.");
  out.EndLine();
}

}  // namespace nicktool
