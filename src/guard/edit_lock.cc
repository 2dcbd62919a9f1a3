// SPDX-License-Identifier: MIT
// The editing lock and its in-use message.
#include "guard/edit_lock.h"

#include <string_view>

namespace nicktool {

bool LockUserFile(System& system, ConsoleWriter& out, const Invocation& call) {
  if (!WritesUserFile(call.option)) return true;
  if (system.LockForEditing(call.typed_path) != LockResult::kHeldByAnother) {
    return true;
  }
  std::string_view path = call.user_file_path;
  while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
  out.WriteText("ERROR: File ");
  out.WriteText(path);
  out.WriteText(" is being changed by another run.", true);
  out.WriteText("", true);
  return false;
}

}  // namespace nicktool
