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
  out.WriteText(" is being changed by another run.", true);
  out.WriteText("", true);
  return false;
}

}  // namespace nicktool
