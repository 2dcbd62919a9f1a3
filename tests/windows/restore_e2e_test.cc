// SPDX-License-Identifier: MIT
// nicktool.exe --restore on real files: a clearing run, the board's own
// changes, then --restore from the backup gives back every cleared alias
// and keeps every other byte the board's; quoted paths with blanks; and the
// copies that are not found (the user file by another spelling, a second
// name of it, a device). Each run must print what the same run on the fake
// system prints.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/user_record.h"
#include "platform/windows/text_codec.h"
#include "platform/windows/windows_api.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "windows/e2e_support.h"

namespace nicktool {
namespace {

constexpr size_t kRecord = 180;
constexpr size_t kFrank = 8;  // FRANK MILLER: cleared, then given a new alias

std::string Original() { return UserFileOf(BundledSampleRecords()); }

// After the clearing: JOHN DOE's password changes, FRANK MILLER picks a new
// alias, two users sign up.
std::string BoardChanges(std::string data) {
  data.replace(1 * kRecord + 100, 12, "NEW PASSWORD");
  data.replace(kFrank * kRecord + kAliasOffset, kAliasWidth,
               BuildField("FRANKIE", kAliasWidth));
  return data + BuildRecord({.name = "NEW USER", .alias = ""}) +
         BuildRecord({.name = "NEWER USER", .alias = "NEWBIE"});
}

// The same --restore on the fake system, the user file and the copy stored
// at `user_name` and `copy_name`; `whole_path` as the system hands a path
// over whole.
FakeRunResult RestoreOnFake(const std::string& user_name,
                            const std::string& user_file,
                            const std::string& copy_name,
                            const std::string& copy, const std::string& tail,
                            const std::string& whole_path = "") {
  FakeSystem system;
  system.AddFile(user_name, user_file);
  system.AddFile(copy_name, copy);
  system.command_line = whole_path.empty() ? tail : whole_path + " " + tail;
  system.whole_path = whole_path.size();
  RunProgram(system);
  return {system.output, system.files[user_name].data};
}

RunResult RunIn(const TempDir& dir, const std::string& tail) {
  RunOptions options;
  options.cwd = dir.path();
  return RunProgramBinary(NicktoolBinary(), {tail}, options);
}

TEST(WindowsRestore, TheClearedAliasesComeBackAndTheBoardsChangesStay) {
  TempDir dir;
  const std::string user = dir.Join("USER.BBS");
  WriteFileBytes(user, Original());
  RunIn(dir, "USER.BBS -CS");
  const std::string cleared = ReadFileBytes(user);
  ASSERT_NE(cleared, Original());
  ASSERT_EQ(ReadFileBytes(dir.Join("USER.BAK")), Original());
  const std::string board = BoardChanges(cleared);
  WriteFileBytes(user, board);

  const RunResult result = RunIn(dir, "user.bbs --restore User.Bak");
  const FakeRunResult fake = RestoreOnFake(
      "USER.BBS", board, "USER.BAK", Original(), "user.bbs --restore User.Bak");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, fake.output);
  EXPECT_NE(result.out.find("restored."), std::string::npos);
  const std::string after = ReadFileBytes(user);
  EXPECT_EQ(after, fake.file);
  // Every alias the clearing emptied is back but FRANK MILLER's new one;
  // every other byte is the board's.
  std::string want = board;
  for (size_t at = 0; at < Original().size(); at += kRecord) {
    const size_t alias = at + kAliasOffset;
    if (cleared[alias] == Original()[alias] || board[alias] != '\0') continue;
    want.replace(alias, kAliasWriteWidth,
                 Original().substr(alias, kAliasWriteWidth));
  }
  EXPECT_EQ(after, want);
  EXPECT_EQ(after.substr(kFrank * kRecord + kAliasOffset, 8),
            std::string("FRANKIE\0", 8));
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), Original());
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(WindowsRestore, QuotedPathsWithBlanks) {
  TempDir dir;
  CreateDirectoryW(Cp437ToWide(dir.Join("MY BBS")).c_str(), nullptr);
  const std::string cleared =
      RestoreOnFake("USER.BBS", Original(), "OTHER", "", "USER.BBS -CS").file;
  WriteFileBytes(dir.Join("MY BBS\\USER.BBS"), cleared);
  WriteFileBytes(dir.Join("MY BBS\\OLD COPY.BAK"), Original());
  const FakeRunResult fake = RestoreOnFake(
      "MY BBS/USER.BBS", cleared, "MY BBS/OLD COPY.BAK", Original(),
      "--restore my bbs\\old copy.bak", "my bbs\\user.bbs");
  for (const char* tail :
       {"\"my bbs\\user.bbs\" --restore \"my bbs\\old copy.bak\"",
        "\"my bbs\\user.bbs\" --restore my bbs\\old copy.bak"}) {
    SCOPED_TRACE(tail);
    WriteFileBytes(dir.Join("MY BBS\\USER.BBS"), cleared);
    const RunResult result = RunIn(dir, tail);
    EXPECT_EQ(result.out, fake.output);
    EXPECT_EQ(ReadFileBytes(dir.Join("MY BBS\\USER.BBS")), Original());
  }
  // More after the closing quote: not understood, nothing touched. The
  // last item does not fit after 19 + 33 columns.
  WriteFileBytes(dir.Join("MY BBS\\USER.BBS"), cleared);
  const RunResult result =
      RunIn(dir, "\"my bbs\\user.bbs\" --restore \"my bbs\\old copy.bak\" x");
  EXPECT_EQ(AfterBanner(result.out),
            "I don't understand --RESTORE \"MY BBS\\OLD COPY.BAK\" X\r\n"
            ".  Type 'NICKTOOL ?' for help.\r\n\r\n");
  EXPECT_EQ(ReadFileBytes(dir.Join("MY BBS\\USER.BBS")), cleared);
}

TEST(WindowsRestore, CopiesThatAreNotFound) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), Original());
  ASSERT_TRUE(CreateHardLinkW(Cp437ToWide(dir.Join("LINK.BAK")).c_str(),
                              Cp437ToWide(dir.Join("USER.BBS")).c_str(),
                              nullptr));
  const struct {
    const char* copy;
    const char* shown;
    const char* refused;  // the refusal line's reason; "" for not found
  } cases[] = {{"user.bbs", "USER.BBS", "it is the user file itself"},
               {".\\USER.BBS.", ".\\USER.BBS.", "it is the user file itself"},
               {"LINK.BAK", "LINK.BAK", "it is the user file itself"},
               {"NUL", "NUL", "it is a device, pipe or socket"},
               {"NONE.BAK", "NONE.BAK", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const RunResult result =
        RunIn(dir, std::string("USER.BBS --restore ") + c.copy);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(AfterBanner(result.out),
              *c.refused == '\0' ? NotFoundMessage(c.shown)
                                 : NotUsedMessage(c.shown, c.refused));
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), Original());
  }
}

}  // namespace
}  // namespace nicktool
