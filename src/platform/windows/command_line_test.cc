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
    const char* text;
    const char* whole_path;  // the path handed over whole, "" for none
  } cases[] = {
      {L"n.exe C:\\BBS\\USER.BBS -ls", " C:\\BBS\\USER.BBS -ls", ""},
      {L"n.exe \"C:\\my bbs\\USER.BBS\" -L", "C:\\my bbs\\USER.BBS -L",
       "C:\\my bbs\\USER.BBS"},
      {L"n.exe   \"C:\\my bbs\\USER.BBS\"", "C:\\my bbs\\USER.BBS",
       "C:\\my bbs\\USER.BBS"},
      // One blank separates; a second stays in front of the option code.
      {L"n.exe \"USER.BBS\"  -LS", "USER.BBS  -LS", "USER.BBS"},
      {L"n.exe \"USER.BBS\"-LS", "USER.BBS -LS", "USER.BBS"},
      {L"n.exe \"my bbs\\USER.BBS", "my bbs\\USER.BBS", "my bbs\\USER.BBS"},
      {L"n.exe /?", "?", ""},
      {L"n.exe  /?  ", "?", ""},
      {L"n.exe /? -L", " /? -L", ""},
      {L"n.exe ?", " ?", ""},
      // A quote later in the tail is an ordinary character.
      {L"n.exe USER.BBS \"-L\"", " USER.BBS \"-L\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line);
    const RawCommandLine raw = ReadCommandTail(c.line);
    EXPECT_EQ(raw.text, c.text);
    EXPECT_EQ(raw.whole_path, std::string(c.whole_path).size());
    // Quotes after the first word are left for the program to take off.
    EXPECT_TRUE(raw.quotes_in_text);
  }
}

TEST(ReadCommandTail, ConvertsToCodePage437) {
  // U+00DF is 0xE1 in code page 437 and U+2592 is 0xB1; U+20AC (the euro
  // sign) is not in it and becomes "?", never a look-alike.
  const RawCommandLine raw =
      ReadCommandTail(L"n.exe \"C:\\BBS\\\u00DF\u2592\\USER.BBS\" \u20AC");
  EXPECT_EQ(raw.text, "C:\\BBS\\\xE1\xB1\\USER.BBS ?");
  EXPECT_EQ(raw.whole_path, 18u);
}

}  // namespace
}  // namespace nicktool
