// SPDX-License-Identifier: MIT
// The shared path rules: trailing blanks, backslashes, the names of a path,
// names ignoring case.
#include "files/path_rules.h"

#include <algorithm>
#include <vector>

#include "platform/letter_case.h"

namespace nicktool {

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string NormalizeTypedPath(std::string_view typed) {
  std::string path(TrimTrailingBlanks(typed));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::vector<std::string> PathNames(std::string_view path) {
  std::vector<std::string> names;
  while (!path.empty()) {
    const size_t cut = path.find('/');
    const std::string_view name = path.substr(0, cut);
    if (!name.empty()) names.emplace_back(name);
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
    if (path.empty()) names.emplace_back(".");
  }
  return names;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

namespace {

enum class Match { kNone, kOne, kSeveral };

// The names of `directory` equal to `typed` ignoring case: `*exact` set
// when `typed` itself is listed, `*found` the last match. Nothing when the
// names cannot be read.
std::optional<Match> Listed(Directory& directory, std::string_view typed,
                            bool* exact, std::string* found) {
  std::vector<std::string> names;
  if (!directory.ReadNames(&names)) return std::nullopt;
  Match match = Match::kNone;
  for (std::string& name : names) {
    if (!EqualIgnoringCase(name, typed)) continue;
    if (name == typed) *exact = true;
    match = match == Match::kNone ? Match::kOne : Match::kSeveral;
    *found = std::move(name);
  }
  return match;
}

}  // namespace

std::optional<std::string> MatchName(Directory& directory,
                                     std::string_view typed,
                                     bool others_may_write) {
  if (typed.empty()) return std::nullopt;
  if (typed == "." || typed == "..") return std::string(typed);
  bool exact = false;
  std::string found;
  const std::optional<Match> match = Listed(directory, typed, &exact, &found);
  if (others_may_write) {
    if (match != Match::kOne) return std::nullopt;
    return found;
  }
  if (!match || exact || *match == Match::kNone) return std::string(typed);
  if (*match == Match::kSeveral) return std::nullopt;
  return found;
}

std::string NameToUse(Directory& directory, std::string_view name,
                      bool others_may_write) {
  const bool shared = others_may_write;
  bool exact = false;
  std::string found;
  const std::optional<Match> match = Listed(directory, name, &exact, &found);
  if (!match || *match == Match::kNone) return std::string(name);
  if (*match == Match::kSeveral) return shared ? "" : std::string(name);
  return exact ? std::string(name) : found;
}

}  // namespace nicktool
