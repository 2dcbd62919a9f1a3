// SPDX-License-Identifier: MIT
// The shared path rules: trailing blanks, backslashes, names ignoring case.
#include "platform/path_rules.h"

#include <algorithm>
#include <vector>

namespace nicktool {

std::string NormalizeTypedPath(std::string_view typed) {
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  std::string path(typed);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

namespace {
char FoldCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::optional<std::string> MatchName(Directory& directory,
                                     std::string_view typed) {
  if (typed.empty()) return std::nullopt;
  if (typed == "." || typed == "..") return std::string(typed);
  // The names as the directory holds them, so the name found is spelled as
  // it is there even where the system itself ignores letter case.
  std::vector<std::string> names;
  if (directory.ReadNames(&names)) {
    std::optional<std::string> found;
    bool several = false;
    for (std::string& name : names) {
      if (name == typed) return std::move(name);
      if (!EqualIgnoringCase(name, typed)) continue;
      several = found.has_value();
      found = std::move(name);
    }
    if (several) return std::nullopt;
    if (found) return found;
  }
  // No entry is spelled so: the name as typed, where the system finds it
  // (in a directory that may be passed but not read, or ignoring the case
  // of letters beyond ASCII).
  if (directory.Lookup(typed, Follow::kNoFollow).kind != EntryKind::kMissing) {
    return std::string(typed);
  }
  return std::nullopt;
}

}  // namespace nicktool
