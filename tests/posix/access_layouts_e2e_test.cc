// SPDX-License-Identifier: MIT
// The real binary on real files, run by root, on the layouts the test
// accounts could shape through access lists, a group-writable parent or a
// copy they may write: nothing is found there and nothing is written; and
// a backup that no account may read who could not read the user file
// before, each account's reads tried by the kernel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/access_lists.h"
#include "support/kernel_trials.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/test_accounts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

using oracle::Identity;
using oracle::TestAccount;
using oracle::Trial;
using oracle::TrialKind;

// nicktool-t1 is the board's account (group g1), t2 and t3 are members of
// g1, t4 is in no group of the board.
constexpr char kBoard[] = "nicktool-t1";
constexpr char kSysop[] = "nicktool-t2";
constexpr char kNeighbour[] = "nicktool-t4";
constexpr char kGroup[] = "nicktool-g1";

class AccessLayoutsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs the superuser to give files to the test accounts";
    }
    std::string why;
    accounts_ = oracle::LoadTestAccounts(&why);
    ASSERT_FALSE(accounts_.empty()) << why;
  }

  // Runs the shell `command` in the test's directory; it must succeed.
  void Sh(const std::string& command) {
    int status = 0;
    const std::string said =
        Shell("cd " + Quoted(dir_.path()) + " && " + command, &status);
    ASSERT_EQ(status, 0) << command << "\n" << said;
  }

  // Root's run of `args` in the test's directory; its output.
  std::string Run(const std::vector<std::string>& args) {
    return RunProgramBinary(NicktoolBinary(), args,
                            {.cwd = dir_.path(), .stdin_null = true})
        .out;
  }

  // Whether `output` ends with the refusal line for `shown`, `reason`.
  bool Refused(const std::string& output, const std::string& shown,
               const std::string& reason) {
    return AfterBanner(output) == NotUsedMessage(shown, reason);
  }

  // Which test accounts may open `path` (in the test's directory) for
  // reading, tried by the kernel as each.
  std::vector<bool> Readers(const std::string& path) {
    std::vector<bool> readers;
    for (const TestAccount& account : accounts_) {
      const Identity who{account.uid, account.gid, account.groups};
      const std::vector<bool> tried =
          oracle::TryAs(who, {Trial{TrialKind::kRead, -1, dir_.Join(path)}});
      readers.push_back(!tried.empty() && tried[0]);
    }
    return readers;
  }

  TempDir dir_;
  std::vector<TestAccount> accounts_;
};

TEST_F(AccessLayoutsE2eTest,
       ADirectoryListsNamedWriterMustBeAbleToWriteTheFile) {
  // The neighbour, named rwx in the board directory's list, replaced
  // USER.BBS by a link to the board's file that they may not write.
  Sh("mkdir board other && chown root:" + std::string(kGroup) +
     " board && chmod 2775 board && chown " + kBoard + ":" + kGroup +
     " other && chmod 0755 other");
  WriteFileBytes(dir_.Join("other/PRIVATE.DAT"), SampleUserFile());
  Sh(std::string("chown ") + kBoard + ":" + kGroup +
     " other/PRIVATE.DAT && chmod 0660 other/PRIVATE.DAT && "
     "ln -s ../other/PRIVATE.DAT board/USER.BBS && chown -h " +
     kNeighbour + " board/USER.BBS");
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "the group alone");
    Sh(named ? std::string("setfacl -m u:") + kNeighbour + ":rwx board"
             : std::string("setfacl -b board && chown -h ") + kBoard +
                   " board/USER.BBS");
    const std::string before = ReadFileBytes(dir_.Join("other/PRIVATE.DAT"));
    const std::string out = Run({"board/USER.BBS", "-SW"});
    EXPECT_EQ(Refused(out, "BOARD/USER.BBS", "nicktool-t4 may change BOARD"),
              named)
        << out;
    EXPECT_EQ(ReadFileBytes(dir_.Join("other/PRIVATE.DAT")) == before, named);
  }
}

TEST_F(AccessLayoutsE2eTest, AFilesMaskIsNotItsGroupsRight) {
  // 0660 on show, the group's own entry read only: a member of the group,
  // who may change the board directory, could have moved it in.
  Sh(std::string("mkdir board && chown root:") + kGroup +
     " board && chmod 2775 board");
  WriteFileBytes(dir_.Join("board/USER.BBS"), SampleUserFile());
  Sh(std::string("chown root:") + kGroup +
     " board/USER.BBS && chmod 0640 board/USER.BBS && setfacl -m u:" + kSysop +
     ":rw board/USER.BBS");
  ASSERT_NE(AccessList(dir_.Join("board/USER.BBS")).find("mask::rw-"),
            std::string::npos);
  std::string out = Run({"board/USER.BBS", "-SW"});
  EXPECT_TRUE(
      Refused(out, "BOARD/USER.BBS", "group nicktool-g1 may change BOARD"))
      << out;
  EXPECT_EQ(ReadFileBytes(dir_.Join("board/USER.BBS")), SampleUserFile());
  Sh("setfacl -m g::rw board/USER.BBS");
  out = Run({"board/USER.BBS", "-SW"});
  EXPECT_FALSE(NotUsed(out)) << out;
}

TEST_F(AccessLayoutsE2eTest, BoardsAGroupMayExchangeInTheirParentAreRefused) {
  // A member of the board's group may exchange main and test in the
  // group-writable boards, though neither is theirs.
  Sh(std::string("mkdir -p boards/main boards/test && chown root:") + kGroup +
     " boards && chmod 2775 boards && chown " + kBoard + ":" + kGroup +
     " boards/main boards/test && chmod 0755 boards/main boards/test");
  const std::string main_file = UserFileOf({{"MAIN", "MAIN"}});
  const std::string test_file = UserFileOf({{"TEST", "TEST"}});
  WriteFileBytes(dir_.Join("boards/main/USER.BBS"), main_file);
  WriteFileBytes(dir_.Join("boards/test/USER.BBS"), test_file);
  Sh(std::string("chown ") + kBoard + ":" + kGroup +
     " boards/*/USER.BBS && chmod 0600 boards/*/USER.BBS");
  for (const bool exchanged : {false, true}) {
    SCOPED_TRACE(exchanged ? "exchanged" : "as made");
    if (exchanged) {
      ASSERT_EQ(renameat2(AT_FDCWD, dir_.Join("boards/main").c_str(), AT_FDCWD,
                          dir_.Join("boards/test").c_str(), RENAME_EXCHANGE),
                0);
    }
    const std::string out = Run({"boards/main/USER.BBS", "-SW"});
    EXPECT_TRUE(Refused(out, "BOARDS/MAIN/USER.BBS",
                        "group nicktool-g1 may change BOARDS"))
        << out;
    EXPECT_EQ(ReadFileBytes(dir_.Join("boards/main/USER.BBS")),
              exchanged ? test_file : main_file);
  }
  Sh("chmod 0755 boards");
  const std::string out = Run({"boards/main/USER.BBS", "-SW"});
  EXPECT_FALSE(NotUsed(out)) << out;
}

TEST_F(AccessLayoutsE2eTest, ACopyTheGroupMayWriteIsNotRestoredFrom) {
  // The copy, 0664 of the board's group in root's own directory, may be
  // written by every member; the user file, the board's 0600, by none.
  const std::string cleared = UserFileOf({{"JOHN DOE", ""}});
  const std::string copy = UserFileOf({{"JOHN DOE", "EVIL CHOSEN ALIAS"}});
  Sh(std::string("mkdir bbs saved && chown ") + kBoard + ":" + kGroup +
     " bbs && chmod 0755 bbs saved");
  WriteFileBytes(dir_.Join("bbs/USER.BBS"), cleared);
  WriteFileBytes(dir_.Join("saved/USER.BAK"), copy);
  Sh(std::string("chown ") + kBoard + ":" + kGroup +
     " bbs/USER.BBS && chmod 0600 bbs/USER.BBS && chown root:" + kGroup +
     " saved/USER.BAK && chmod 0664 saved/USER.BAK");
  std::string out = Run({"bbs/USER.BBS", "--restore", "saved/USER.BAK"});
  EXPECT_TRUE(Refused(out, "SAVED/USER.BAK", "group nicktool-g1 may write it"))
      << out;
  EXPECT_EQ(ReadFileBytes(dir_.Join("bbs/USER.BBS")), cleared);
  Sh("chmod 0644 saved/USER.BAK");
  out = Run({"bbs/USER.BBS", "--restore", "saved/USER.BAK"});
  EXPECT_NE(out.find("restored 1 aliases."), std::string::npos) << out;
}

TEST_F(AccessLayoutsE2eTest, NoAccountReadsTheBackupWhoCouldNotReadTheFile) {
  // The user file in a private directory, reached through a link from an
  // open one, where the backup lands.
  const struct {
    const char* what;
    const char* private_dir;  // chown and chmod/setfacl of "private"
    const char* file;         // the same for private/USER.DAT
    int reader;               // the account (1-based) kept from the backup
  } kCases[] = {
      {"a named reader of the file who may not pass its directory",
       "chown root:nicktool-g1 private && chmod 0750 private",
       "chown root:nicktool-g1 private/USER.DAT && chmod 0640 "
       "private/USER.DAT && setfacl -m u:nicktool-t4:r private/USER.DAT",
       4},
      {"a directory only a named member of the group may pass (0750 shown)",
       "chown root:nicktool-g1 private && chmod 0700 private && "
       "setfacl -m u:nicktool-t2:rx private",
       "chown root:nicktool-g1 private/USER.DAT && chmod 0640 "
       "private/USER.DAT",
       3},
      {"a directory others may pass but the group's members may not (0701)",
       "chown root:nicktool-g1 private && chmod 0701 private",
       "chown root:nicktool-g1 private/USER.DAT && chmod 0644 "
       "private/USER.DAT",
       3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Sh("rm -rf open private && mkdir open private && chmod 0755 open");
    WriteFileBytes(dir_.Join("private/USER.DAT"), SampleUserFile());
    Sh(c.private_dir);
    Sh(c.file);
    Sh("ln -s ../private/USER.DAT open/USER.BBS");
    const std::vector<bool> before = Readers("open/USER.BBS");
    ASSERT_FALSE(before[static_cast<size_t>(c.reader - 1)]);
    const std::string out = Run({"open/USER.BBS", "-CS"});
    ASSERT_NE(out.find("cleared 1 aliases."), std::string::npos) << out;
    ASSERT_EQ(ReadFileBytes(dir_.Join("open/USER.BAK")), SampleUserFile());
    const std::vector<bool> after = Readers("open/USER.BAK");
    for (size_t a = 0; a < accounts_.size(); ++a) {
      EXPECT_TRUE(!after[a] || before[a]) << accounts_[a].name;
    }
  }
}

}  // namespace
}  // namespace nicktool
