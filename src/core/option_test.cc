// SPDX-License-Identifier: MIT
// The option table against the character rules the program applied to the
// option code before the table: row by row they must agree.
#include "core/option.h"

#include <gtest/gtest.h>

#include <string_view>

namespace nicktool {
namespace {

// The old rules, written out as the code applied them to the option string.
bool OldWantsBackup(std::string_view c) {
  return (c.size() >= 2 && c[1] == 'C') || (c.size() >= 4 && c[3] == 'C');
}
bool OldMatchingOnly(std::string_view c) { return c == "-LS" || c == "-CS"; }
NoAliasLine OldNoAliasLine(std::string_view c) {
  if (c == "-L") return NoAliasLine::kNoAliases;
  if (c.size() >= 3 && c[2] == 'S') return NoAliasLine::kNoMatchingAliases;
  return NoAliasLine::kNone;
}
ClearRule OldClears(std::string_view c) {
  if (c == "-C") return ClearRule::kAll;
  if (c == "-CS" || c == "-LSC") return ClearRule::kMatching;
  return ClearRule::kNone;
}

TEST(OptionTable, HoldsTheSixWorkingCodesInOrder) {
  const std::string_view codes[] = {"-L", "-LS", "-C", "-CS", "-LSC", "-SW"};
  ASSERT_EQ(kOptionTable.size(), std::size(codes));
  for (size_t i = 0; i < kOptionTable.size(); ++i) {
    EXPECT_EQ(kOptionTable[i].code, codes[i]);
  }
}

TEST(OptionTable, AgreesRowByRowWithTheCharacterRules) {
  for (const OptionRow& row : kOptionTable) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(row.makes_backup, OldWantsBackup(row.code));
    EXPECT_EQ(row.lists_only_matching, OldMatchingOnly(row.code));
    EXPECT_EQ(row.no_alias_line, OldNoAliasLine(row.code));
    EXPECT_EQ(row.clears, OldClears(row.code));
    EXPECT_EQ(row.swaps, row.code == "-SW");
    EXPECT_EQ(row.opens_abort_window, row.code == "-C");
  }
}

// Moved here from the backup tests: a code gets a backup when it is a
// working code whose row asks for one.
TEST(WantsBackupTest, OnlyCodesWithCSecondOrFourth) {
  const struct {
    const char* code;
    bool wanted;
  } kCases[] = {
      {"-C", true},   {"-CS", true},  {"-LSC", true}, {"-L", false},
      {"-LS", false}, {"-SW", false}, {"", false},    {"C", false},
  };
  for (const auto& c : kCases) {
    const OptionRow* row = FindOption(c.code);
    EXPECT_EQ(row != nullptr && row->makes_backup, c.wanted)
        << "code \"" << c.code << "\"";
  }
}

TEST(OptionTable, FindsOnlyTheWorkingCodes) {
  for (const OptionRow& row : kOptionTable) {
    EXPECT_EQ(FindOption(row.code), &row);
  }
  for (std::string_view other : {"", "L", "-l", "-LD", "-CD", "-LDC", "-LSD",
                                 "-L ", "-SWX", "-", "--RESTORE"}) {
    EXPECT_EQ(FindOption(other), nullptr) << other;
  }
}

}  // namespace
}  // namespace nicktool
