// SPDX-License-Identifier: MIT
// The editing lock and its in-use message.
#include "guard/edit_lock.h"

namespace nicktool {

bool LockUserFile(ConsoleWriter& out, std::string_view shown_path,
                  FoundFile* user_file) {
  if (user_file == nullptr) return true;
  if (user_file->file->LockForEditing() != LockResult::kHeldByAnother) {
    return true;
  }
  out.WriteText("ERROR: File ");
  out.WriteText(shown_path);
  out.WriteLine(" is being changed by another run.");
  out.EndLine();
  return false;
}

}  // namespace nicktool
