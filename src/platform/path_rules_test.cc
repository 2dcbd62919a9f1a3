// SPDX-License-Identifier: MIT
// The path rules shared by every system and by the fake.
#include "platform/path_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace nicktool {
namespace {

TEST(NormalizeTypedPath, DropsTrailingBlanksAndReadsBackslashesAsSlashes) {
  const struct {
    const char* typed;
    const char* path;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"USER.BBS ", "USER.BBS"},
      {"C:\\BBS\\USER.BBS ", "C:/BBS/USER.BBS"},
      {"\\BBS\\\\USER.BBS", "/BBS//USER.BBS"},  // doubled stays doubled
      {"SUB/DIR\\USER.BBS", "SUB/DIR/USER.BBS"},
      {" LEAD", " LEAD"},                // leading blanks stay
      {"MY FILE.BBS  ", "MY FILE.BBS"},  // inner blanks stay
      {"DIR\\ ", "DIR/"},                // a blank after the separator goes
      {"TAB\t", "TAB\t"},                // only blanks are dropped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeTypedPath(c.typed), c.path) << '"' << c.typed << '"';
  }
}

}  // namespace
}  // namespace nicktool
