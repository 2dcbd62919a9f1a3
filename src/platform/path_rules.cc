// SPDX-License-Identifier: MIT
// The shared path rules: trailing blanks, backslashes.
#include "platform/path_rules.h"

#include <algorithm>

namespace nicktool {

std::string NormalizeTypedPath(std::string_view typed) {
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  std::string path(typed);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace nicktool
