// SPDX-License-Identifier: MIT
// When the first of the program's arguments is a path kept whole.
#include "platform/command_arguments.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(CommandLineFromArguments, KeepsAFirstArgumentWithInnerBlanksWhole) {
  const struct {
    std::vector<std::string> args;
    std::string text;
    size_t whole_path;
  } kCases[] = {
      {{}, "", 0},
      {{"USER.BBS", "-LS"}, "USER.BBS -LS", 0},
      // One argument is split as the tail always is.
      {{"USER.BBS -LS"}, "USER.BBS -LS", 0},
      {{"my bbs/USER.BBS"}, "my bbs/USER.BBS", 0},
      {{"my bbs/USER.BBS", "-L"}, "my bbs/USER.BBS -L", 15},
      {{"my bbs/USER.BBS", "-L", "X"}, "my bbs/USER.BBS -L X", 15},
      {{"my bbs/USER.BBS", ""}, "my bbs/USER.BBS ", 15},
      // Outer blanks alone do not make a path of it.
      {{"  USER.BBS ", "-L"}, "  USER.BBS  -L", 0},
      {{"   ", "-L"}, "    -L", 0},
      {{" a b ", "-L"}, " a b  -L", 5},
      // A tab is no blank.
      {{"a\tb", "-L"}, "a\tb -L", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const RawCommandLine line = CommandLineFromArguments(c.args);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.whole_path, c.whole_path);
  }
}

}  // namespace
}  // namespace nicktool
