// SPDX-License-Identifier: MIT
// The shared path rules: the names of a path, names ignoring case.
#include "files/path_rules.h"

#include <vector>

#include "core/text.h"

namespace nicktool {

std::vector<std::string> PathNames(std::string_view path) {
  std::vector<std::string> names;
  while (!path.empty()) {
    const size_t cut = path.find('/');
    const std::string_view name = path.substr(0, cut);
    if (!name.empty()) names.emplace_back(name);
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
    // Reached only when the separator just removed was the last character: "SUB/" gives "SUB" and
    // then ".", and "/" gives "." alone.
    if (path.empty()) names.emplace_back(".");
  }
  return names;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths also keep b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

namespace {

enum class Match { kNone, kOne, kSeveral };

// Which names a typed name is matched against.
enum class Against { kLongNames, kLongAndShortNames };

// The entries of `directory` that `typed` names ignoring case, by their
// long names or also by their short ones: `*exact` set when one of them is
// spelled as typed, `*found` the long name of that one, else of the last
// match. Nothing when the names cannot be read.
std::optional<Match> Listed(Directory& directory, std::string_view typed,
                            Against against, bool* exact, std::string* found) {
  Result<std::vector<ListedName>> names = directory.ReadListedNames();
  if (!names.ok()) return std::nullopt;
  const bool by_short = against == Against::kLongAndShortNames;
  Match match = Match::kNone;
  for (ListedName& entry : *names) {
    const bool short_match = by_short && !entry.short_name.empty() &&
                             EqualIgnoringCase(entry.short_name, typed);
    if (!short_match && !EqualIgnoringCase(entry.name, typed)) continue;
    match = match == Match::kNone ? Match::kOne : Match::kSeveral;
    if (*exact) continue;  // the one spelled as typed stays found
    *exact = entry.name == typed || (short_match && entry.short_name == typed);
    *found = std::move(entry.name);
  }
  return match;
}

}  // namespace

std::optional<std::string> MatchName(Directory& directory,
                                     std::string_view typed,
                                     bool others_may_write, NameMiss* why) {
  const auto missed = [why](NameMiss miss) -> std::optional<std::string> {
    if (why != nullptr) *why = miss;
    return std::nullopt;
  };
  if (typed.empty()) return missed(NameMiss::kNoSuchName);
  if (typed == "." || typed == "..") return std::string(typed);
  bool exact = false;
  std::string found;
  const std::optional<Match> match =
      Listed(directory, typed, Against::kLongAndShortNames, &exact, &found);
  if (others_may_write) {
    if (!match) return missed(NameMiss::kUnlisted);
    if (*match == Match::kNone) return missed(NameMiss::kNoSuchName);
    if (*match == Match::kSeveral) return missed(NameMiss::kSeveral);
    return found;
  }
  if (!match || *match == Match::kNone) return std::string(typed);
  if (!exact && *match == Match::kSeveral) return missed(NameMiss::kSeveral);
  return found;
}

std::string NameToUse(Directory& directory, std::string_view name,
                      bool others_may_write) {
  const bool shared = others_may_write;
  bool exact = false;
  std::string found;
  const std::optional<Match> match =
      Listed(directory, name, Against::kLongNames, &exact, &found);
  if (!match || *match == Match::kNone) return std::string(name);
  if (*match == Match::kSeveral) return shared ? "" : std::string(name);
  return exact ? std::string(name) : found;
}

}  // namespace nicktool
