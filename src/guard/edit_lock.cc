// SPDX-License-Identifier: MIT
// The editing lock and its in-use message.
#include "guard/edit_lock.h"

namespace nicktool {

bool LockUserFile(ConsoleWriter& out, const Invocation& call,
                  FoundFile* user) {
  if (!WritesUserFile(call.option) || user == nullptr) return true;
  if (user->file->LockForEditing() != LockResult::kHeldByAnother) {
    return true;
  }
  out.WriteText("ERROR: File ");
  out.WriteText(call.ShownPath());
  out.WriteLine(" is being changed by another run.");
  out.EndLine();
  return false;
}

}  // namespace nicktool
