// SPDX-License-Identifier: MIT
// The editing lock and its in-use message.
#include "guard/edit_lock.h"

namespace nicktool {

bool LockUserFile(System& system, ConsoleWriter& out, const Invocation& call) {
  if (!WritesUserFile(call.option)) return true;
  if (system.LockForEditing(call.typed_path) != LockResult::kHeldByAnother) {
    return true;
  }
  out.WriteText("ERROR: File ");
  out.WriteText(call.ShownPath());
  out.WriteLine(" is being changed by another run.");
  out.EndLine();
  return false;
}

}  // namespace nicktool
