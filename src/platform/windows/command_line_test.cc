// SPDX-License-Identifier: MIT
// The raw Windows command line into the command tail: the program's name by
// the Windows rules, the quoted first word, "/?" and code page 437.
#include "platform/windows/command_line.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(DropProgramName, FollowsTheWindowsRules) {
  const struct {
    const wchar_t* line;
    const wchar_t* tail;
  } cases[] = {
      {L"\"Z:\\my tools\\nicktool.exe\" USER.BBS -L", L" USER.BBS -L"},
      {L"\"nicktool.exe\"USER.BBS", L"USER.BBS"},
      {L"nicktool.exe USER.BBS", L" USER.BBS"},
      {L"nicktool.exe\tUSER.BBS", L"\tUSER.BBS"},
      {L"nicktool.exe", L""},
      {L"\"unclosed name", L""},
      {L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line);
    EXPECT_EQ(DropProgramName(c.line), std::wstring_view(c.tail));
  }
}

TEST(ReadCommandTail, SplitsAQuotedPathAndAnswersSlashQuestionMark) {
  const struct {
    const wchar_t* line;
    const char* tail;
    std::optional<std::string> whole_path;
  } cases[] = {
      {L"n.exe C:\\BBS\\USER.BBS -ls", " C:\\BBS\\USER.BBS -ls", {}},
      {L"n.exe \"C:\\my bbs\\USER.BBS\" -L", "-L", "C:\\my bbs\\USER.BBS"},
      {L"n.exe   \"C:\\my bbs\\USER.BBS\"", "", "C:\\my bbs\\USER.BBS"},
      {L"n.exe \"USER.BBS\"  -LS", " -LS", "USER.BBS"},
      {L"n.exe \"my bbs\\USER.BBS", "", "my bbs\\USER.BBS"},
      {L"n.exe /?", "?", {}},
      {L"n.exe  /?  ", "?", {}},
      {L"n.exe /? -L", " /? -L", {}},
      {L"n.exe ?", " ?", {}},
      // A quote later in the tail is an ordinary character.
      {L"n.exe USER.BBS \"-L\"", " USER.BBS \"-L\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line);
    const CommandTailParts parts = ReadCommandTail(c.line);
    EXPECT_EQ(parts.tail, c.tail);
    EXPECT_EQ(parts.whole_path, c.whole_path);
  }
}

TEST(ReadCommandTail, ConvertsToCodePage437) {
  // U+00DF is 0xE1 in code page 437 and U+2592 is 0xB1; U+20AC (the euro
  // sign) is not in it and becomes "?", never a look-alike.
  const CommandTailParts parts =
      ReadCommandTail(L"n.exe \"C:\\BBS\\\u00DF\u2592\\USER.BBS\" \u20AC");
  EXPECT_EQ(parts.whole_path, "C:\\BBS\\\xE1\xB1\\USER.BBS");
  EXPECT_EQ(parts.tail, "?");
}

}  // namespace
}  // namespace nicktool
