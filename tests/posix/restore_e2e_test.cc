// SPDX-License-Identifier: MIT
// The real binary on real files: a clearing run, then the board's own
// changes (users who sign up, a changed password, a new alias), then
// --restore from the clearing run's backup: every cleared alias is back and
// every other byte is the board's. Also the copies that are not found: the
// user file itself, a second name of it, one in a shared directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/user_record.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr size_t kRecord = 180;
// FRANK MILLER, whose alias equals his name, so every clearing option
// empties it; the board gives him a new one afterwards.
constexpr size_t kFrank = 8;

std::string Original() { return UserFileOf(BundledSampleRecords()); }

// What the board does after the clearing run: two users sign up, JOHN DOE
// changes his password (bytes the program never reads), FRANK MILLER picks
// a new alias.
std::string BoardChanges(std::string data) {
  data.replace(1 * kRecord + 100, 12, "NEW PASSWORD");
  data.replace(kFrank * kRecord + kAliasOffset, kAliasWidth,
               BuildField("FRANKIE", kAliasWidth));
  return data + BuildRecord({.name = "NEW USER", .alias = ""}) +
         BuildRecord({.name = "NEWER USER", .alias = "NEWBIE"});
}

// The board's file with each alias the clearing emptied and the board left
// empty given back its first 20 bytes from before.
std::string WithAliasesBack(const std::string& cleared,
                            const std::string& board) {
  std::string want = board;
  const std::string original = Original();
  for (size_t at = 0; at < original.size(); at += kRecord) {
    const size_t alias = at + kAliasOffset;
    if (cleared[alias] == original[alias] || board[alias] != '\0') continue;
    want.replace(alias, kAliasWriteWidth,
                 original.substr(alias, kAliasWriteWidth));
  }
  return want;
}

// The output the same --restore gives on the in-memory system.
std::string OutputOnFake(const std::string& user_file,
                         const std::string& copy) {
  FakeSystem system;
  system.command_line = "USER.BBS --restore USER.BAK";
  system.AddFile("USER.BBS", user_file);
  system.AddFile("USER.BAK", copy);
  RunProgram(system);
  return system.output;
}

TEST(RestoreE2eTest, TheClearedAliasesComeBackAndTheBoardsChangesStay) {
  for (const char* code : {"-CS", "-LSC"}) {
    SCOPED_TRACE(code);
    TempDir dir;
    const std::string user = dir.Join("USER.BBS");
    WriteFileBytes(user, Original());
    const RunOptions in_dir{.cwd = dir.path()};
    RunProgramBinary(NicktoolBinary(), {"USER.BBS", code}, in_dir);
    const std::string cleared = ReadFileBytes(user);
    ASSERT_NE(cleared, Original());
    ASSERT_EQ(ReadFileBytes(dir.Join("USER.BAK")), Original());
    const std::string board = BoardChanges(cleared);
    WriteFileBytes(user, board);

    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {"USER.BBS", "--restore", "USER.BAK"}, in_dir);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, OutputOnFake(board, Original()));
    EXPECT_NE(result.out.find("restored."), std::string::npos);
    const std::string after = ReadFileBytes(user);
    EXPECT_TRUE(after == WithAliasesBack(cleared, board));
    // FRANK MILLER keeps the alias he chose after the clearing.
    EXPECT_EQ(after.substr(kFrank * kRecord + kAliasOffset, 8),
              std::string("FRANKIE\0", 8));
    // No backup of its own, nothing else made; the copy as it was.
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), Original());
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"USER.BAK", "USER.BBS"}));
    // A second run finds nothing more to put back.
    const RunResult again = RunProgramBinary(
        NicktoolBinary(), {"USER.BBS", "--restore", "user.bak"}, in_dir);
    EXPECT_EQ(AfterBanner(again.out), "No Aliases Restored.\r\n");
    EXPECT_TRUE(ReadFileBytes(user) == after);
  }
}

TEST(RestoreE2eTest, CopiesThatAreNotFound) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), BoardChanges(Original()));
  ASSERT_EQ(link(dir.Join("USER.BBS").c_str(), dir.Join("LINK.BAK").c_str()),
            0);
  ASSERT_EQ(symlink("USER.BBS", dir.Join("SYM.BAK").c_str()), 0);
  // A directory anyone may add to and rename in: what is in it could be
  // anyone's, and the user file is not one that anyone may write.
  ASSERT_EQ(mkdir(dir.Join("SHARED").c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir.Join("SHARED").c_str(), 0777), 0);
  WriteFileBytes(dir.Join("SHARED/USER.BAK"), Original());
  const struct {
    const char* copy;
    const char* shown;
    const char* refused;  // the refusal line's reason; "" for not found
  } cases[] = {
      {"USER.BBS", "USER.BBS", "it is the user file itself"},
      {"./user.bbs", "./USER.BBS", "it is the user file itself"},
      {"LINK.BAK", "LINK.BAK", "it is the user file itself"},
      {"SYM.BAK", "SYM.BAK", "it is the user file itself"},
      {"SHARED/USER.BAK", "SHARED/USER.BAK", "others may change SHARED"},
      {"SHARED", "SHARED", ""},
      {"/dev/null", "/DEV/NULL", "it is a device, pipe or socket"},
      {"NONE.BAK", "NONE.BAK", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS", "--restore", c.copy},
                         {.cwd = dir.path()});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(AfterBanner(result.out),
              *c.refused == '\0' ? NotFoundMessage(c.shown)
                                 : NotUsedMessage(c.shown, c.refused));
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), BoardChanges(Original()));
  }
}

}  // namespace
}  // namespace nicktool
