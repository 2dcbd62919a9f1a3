// SPDX-License-Identifier: MIT
// The working option codes and what each asks of the rest of the
// program, as rows of a table. Dispatch finds the row; nothing after it looks
// at the option's characters again.
#ifndef NICKTOOL_CORE_OPTION_H_
#define NICKTOOL_CORE_OPTION_H_

#include <array>
#include <string_view>

namespace nicktool {

// Which aliases an option clears.
enum class ClearRule {
  kNone,      // clears nothing
  kAll,       // every alias it lists
  kMatching,  // only the aliases equal to their name
};

// The line the report prints when no alias was listed.
enum class NoAliasLine {
  kNone,               // nothing at all
  kNoAliases,          // "No Aliases Found."
  kNoMatchingAliases,  // "No Matching Aliases Found"
};

// What a look at the whole file reports, reading only, in place of the
// listing's walk.
enum class LookReport {
  kNone,        // no look: the option's own walk
  kDuplicates,  // the aliases records share, and those that are names
  kCheck,       // whether the file is whole
};

// One working option code and what it asks for.
struct OptionRow {
  std::string_view code;
  bool lists_only_matching;  // lists only aliases equal to their name
  ClearRule clears;
  bool swaps;               // swaps name and alias of every listed record
  bool makes_backup;        // copies the user file before the scan
  bool opens_abort_window;  // gives the operator ten seconds to call it off
  NoAliasLine no_alias_line;
  // Puts back the aliases cleared since an earlier copy of the user file
  // was made (--restore); the run lists and counts only those.
  bool restores = false;
  // Looks at the whole file and reports, writing nothing (--duplicates,
  // --check).
  LookReport looks = LookReport::kNone;
};

inline constexpr std::array<OptionRow, 6> kOptionTable = {{
    {"-L", false, ClearRule::kNone, false, false, false,
     NoAliasLine::kNoAliases},
    {"-LS", true, ClearRule::kNone, false, false, false,
     NoAliasLine::kNoMatchingAliases},
    {"-C", false, ClearRule::kAll, false, true, true, NoAliasLine::kNone},
    {"-CS", true, ClearRule::kMatching, false, true, false,
     NoAliasLine::kNoMatchingAliases},
    {"-LSC", false, ClearRule::kMatching, false, true, false,
     NoAliasLine::kNoMatchingAliases},
    {"-SW", false, ClearRule::kNone, true, false, false, NoAliasLine::kNone},
}};

// True for the options that write to the user file (and so take the
// editing lock).
constexpr bool WritesUserFile(const OptionRow& row) {
  return row.clears != ClearRule::kNone || row.swaps || row.restores;
}

// The row of "--RESTORE" followed by the copy's path. Dispatch finds it by
// that rule (the code alone is no working option), so it is not in the
// table; it makes no backup.
inline constexpr OptionRow kRestoreOption = {
    .code = "--RESTORE",
    .lists_only_matching = false,
    .clears = ClearRule::kNone,
    .swaps = false,
    .makes_backup = false,
    .opens_abort_window = false,
    .no_alias_line = NoAliasLine::kNone,
    .restores = true};

// The row of a look at the whole file, `code` its whole code after the
// path: it reads the file and writes nothing.
constexpr OptionRow LookRow(std::string_view code, LookReport look) {
  return {.code = code,
          .lists_only_matching = false,
          .clears = ClearRule::kNone,
          .swaps = false,
          .makes_backup = false,
          .opens_abort_window = false,
          .no_alias_line = NoAliasLine::kNone,
          .looks = look};
}

inline constexpr std::array<OptionRow, 2> kLookOptions = {{
    LookRow("--DUPLICATES", LookReport::kDuplicates),
    LookRow("--CHECK", LookReport::kCheck),
}};

// The row of the working option `code` (the table's, or a look's); null
// for any other text.
constexpr const OptionRow* FindOption(std::string_view code) {
  for (const OptionRow& row : kOptionTable) {
    if (row.code == code) return &row;
  }
  for (const OptionRow& row : kLookOptions) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace nicktool

#endif  // NICKTOOL_CORE_OPTION_H_
