// SPDX-License-Identifier: MIT
// The command tail rules and the split of a valid tail into the user-file
// path and the option code.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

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
    EXPECT_EQ(MakeCommandTail({c.raw}).text, c.tail) << "raw: " << c.raw;
  }
}

TEST(CommandTail, CountsAWholePathAfterTheTailRules) {
  using namespace std::string_literals;
  const struct {
    RawCommandLine raw;
    std::string tail;
    size_t whole_path;
  } cases[] = {
      {{"my bbs/user.bbs -ls"s, 15}, "MY BBS/USER.BBS -LS"s, 15},
      {{"  my bbs/u -l"s, 10}, "MY BBS/U -L"s, 8},  // leading blanks go
      {{"my bbs -l"s, 0}, "MY BBS -L"s, 0},
      {{"my b\rbs -l"s, 8}, "MY B"s, 4},  // cut inside the path
      {{"my bbs\0 -l"s, 6}, "MY BBS"s, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw.text);
    const CommandTail tail = MakeCommandTail(c.raw);
    EXPECT_EQ(tail.text, c.tail);
    EXPECT_EQ(tail.whole_path, c.whole_path);
  }
}

TEST(Dispatch, SplitsAtTheFirstBlankAndCountsTheBlanksBeforeTheCode) {
  const struct {
    const char* tail;
    const char* path;  // the path and the blanks that separate it from
                       // the code
    const char* code;
    size_t whole_path = 0;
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
      // A path handed over whole keeps its blanks.
      {"MY BBS/USER.BBS -LS", "MY BBS/USER.BBS ", "-LS", 15},
      {"MY  BBS/U.BBS -C", "MY  BBS/U.BBS ", "-C", 13},
      {"MY BBS/USER.BBS", "MY BBS/USER.BBS", "-L", 15},
      {"MY BBS/USER.BBS  ", "MY BBS/USER.BBS", "-L", 15},
      // Blanks that end a path handed over whole are counted with the one
      // that separates it from the code.
      {"MY BBS/U.BBS   -C", "MY BBS/U.BBS   ", "-C", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    FakeSystem system;
    ConsoleWriter out(system);
    const std::optional<Invocation> call =
        Dispatch({c.tail, c.whole_path}, out);
    ASSERT_TRUE(call.has_value());
    // The path itself is held without a trailing blank.
    const std::string_view path = c.path;
    EXPECT_EQ(call->user_file_path,
              path.substr(0, path.find_last_not_of(' ') + 1));
    EXPECT_EQ(call->user_file_path + std::string(call->blanks_after_path, ' '),
              c.path);
    EXPECT_EQ(call->option.code, c.code);
    out.Flush();
    EXPECT_EQ(system.output, "");
  }
}

}  // namespace
}  // namespace nicktool
