// SPDX-License-Identifier: MIT
// A command line's path in its spellings: trailing blanks dropped from
// each, a to z upper-cased in the one messages show, backslashes read as
// slashes in the one the system takes.
#include "core/command_path.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(MakeCommandPath, DropsTrailingBlanksUpperCasesAndReadsBackslashes) {
  const struct {
    const char* typed;
    const char* as_typed;
    const char* shown;
    const char* system;
  } cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"user.bbs ", "user.bbs", "USER.BBS", "user.bbs"},
      {"c:\\Bbs\\User.bbs ", "c:\\Bbs\\User.bbs", "C:\\BBS\\USER.BBS",
       "c:/Bbs/User.bbs"},
      // A doubled separator stays doubled.
      {"\\BBS\\\\USER.BBS", "\\BBS\\\\USER.BBS", "\\BBS\\\\USER.BBS",
       "/BBS//USER.BBS"},
      {"sub/dir\\u", "sub/dir\\u", "SUB/DIR\\U", "sub/dir/u"},
      // Leading and inner blanks stay, and a blank after the separator goes.
      {" my file.bbs  ", " my file.bbs", " MY FILE.BBS", " my file.bbs"},
      {"dir\\ ", "dir\\", "DIR\\", "dir/"},
      // Only blanks are dropped, and only a to z change case.
      {"tab\t", "tab\t", "TAB\t", "tab\t"},
      {"\xE1\x84z@[`{", "\xE1\x84z@[`{", "\xE1\x84Z@[`{", "\xE1\x84z@[`{"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const CommandPath path = MakeCommandPath(c.typed, 2);
    EXPECT_EQ(path.typed, c.as_typed);
    EXPECT_EQ(path.shown, c.shown);
    EXPECT_EQ(path.system, c.system);
    EXPECT_EQ(path.blanks_after, 2u);
  }
  EXPECT_EQ(MakeCommandPath("u").blanks_after, 0u);
}

}  // namespace
}  // namespace nicktool
