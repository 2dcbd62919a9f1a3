// SPDX-License-Identifier: MIT
// The command tail rules and the split of a valid tail into the user-file
// path and the option code.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/fake_system.h"

namespace nicktool {
namespace {

TEST(CommandTail, SkipsLeadingBlanksCutsAtCrOrNulAndUpperCasesAToZ) {
  using namespace std::string_literals;
  const struct {
    std::string raw;
    std::string tail;
  } cases[] = {
      {""s, ""s},
      {"   "s, ""s},
      {"   c:\\bbs\\user.bbs -ls"s, "C:\\BBS\\USER.BBS -LS"s},
      {"\tx"s, "\tX"s},        // a tab is not a leading blank
      {"  \t y"s, "\t Y"s},    // blanks after the tab stay
      {"a  b  "s, "A  B  "s},  // inner and trailing blanks stay
      {"abc\rdef"s, "ABC"s},
      {"ab\0cd"s, "AB"s},
      {"a\0b\rc"s, "A"s},
      {"\rabc"s, ""s},
      {"  \0abc"s, ""s},
      {"a\nb\x1B"s, "A\nB\x1B"s},  // other control bytes are kept
      {"az@[`{~"s, "AZ@[`{~"s},    // only a to z change
      {"\xE1\xE9\xFF\x80x"s, "\xE1\xE9\xFF\x80X"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeCommandTail(c.raw), c.tail) << "raw: " << c.raw;
  }
}

TEST(Dispatch, SplitsAtTheFirstBlankAndKeepsItOnThePath) {
  const struct {
    const char* tail;
    const char* path;
    const char* code;
  } cases[] = {
      {"C:\\BBS\\USER.BBS", "C:\\BBS\\USER.BBS", "-L"},
      {"C:\\BBS\\USER.BBS   ", "C:\\BBS\\USER.BBS", "-L"},
      {"C:\\BBS\\USER.BBS -LS", "C:\\BBS\\USER.BBS ", "-LS"},
      {"C:\\BBS\\USER.BBS -SW  ", "C:\\BBS\\USER.BBS ", "-SW"},
      {"USER.BBS -C", "USER.BBS ", "-C"},
      {"USER.BBS -CS", "USER.BBS ", "-CS"},
      {"USER.BBS -LSC", "USER.BBS ", "-LSC"},
      {"\t", "\t", "-L"},
      {"-L", "-L", "-L"},
      {"-SW", "-SW", "-L"},  // a lone code is taken as the path
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeSystem system;
    ConsoleWriter out(system);
    const std::optional<Invocation> call = Dispatch(c.tail, out);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->user_file_path, c.path);
    EXPECT_EQ(call->option.code, c.code);
    out.Flush();
    EXPECT_EQ(system.output, "");
  }
}

}  // namespace
}  // namespace nicktool
