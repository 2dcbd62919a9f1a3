// SPDX-License-Identifier: MIT
// When the first of the program's arguments is a path kept whole, and the
// leading options taken off the front.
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

TEST(CommandLineFromArguments, TakesTheLeadingOptionsOffTheFront) {
  const struct {
    std::vector<std::string> args;
    std::string text;
    size_t whole_path;
    bool explain, exit_status;
  } kCases[] = {
      {{"--explain"}, "", 0, true, false},
      {{"--EXIT-STATUS", "--Explain", "?"}, "?", 0, true, true},
      // The path after them may still be handed over whole.
      {{"--explain", "my bbs/U", "-L"}, "my bbs/U -L", 8, true, false},
      // Each once: a second one is the path.
      {{"--explain", "--explain", "-L"}, "--explain -L", 0, true, false},
      // Only as first arguments, and only exactly.
      {{"USER.BBS", "--explain"}, "USER.BBS --explain", 0, false, false},
      {{"--explain=yes", "U"}, "--explain=yes U", 0, false, false},
      {{"--help", "-L"}, "--help -L", 0, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const RawCommandLine line = CommandLineFromArguments(c.args);
    EXPECT_EQ(line.text, c.text);
    EXPECT_EQ(line.whole_path, c.whole_path);
    EXPECT_EQ(line.leading.explain, c.explain);
    EXPECT_EQ(line.leading.exit_status, c.exit_status);
  }
}

TEST(TakeLeadingOptionWords, TakesWholeWordsAndTheBlankAfterEach) {
  const struct {
    std::string text, rest;
    bool explain, exit_status;
  } kCases[] = {
      {"--explain USER.BBS -L", "USER.BBS -L", true, false},
      {"  --exit-status  --EXPLAIN \"my bbs\\U\" -L", "\"my bbs\\U\" -L", true,
       true},
      {"--explain", "", true, false},
      {"--explainUSER.BBS", "--explainUSER.BBS", false, false},
      {"USER.BBS --explain", "USER.BBS --explain", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    LeadingOptions leading;
    TakeLeadingOptionWords(&text, &leading);
    EXPECT_EQ(text, c.rest);
    EXPECT_EQ(leading.explain, c.explain);
    EXPECT_EQ(leading.exit_status, c.exit_status);
  }
}

}  // namespace
}  // namespace nicktool
