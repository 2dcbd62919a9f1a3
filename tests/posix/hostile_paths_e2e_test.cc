// SPDX-License-Identifier: MIT
// The real binary among names another user makes or moves: twins of the
// user file's path made during the abort window or beforehand in a shared
// directory, a file renamed over the user file during the window, backups
// the run may not replace, a backup that is a second name of the user file
// or of another file, and an old backup open to more users than the user
// file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// The neighbour: another user who may make entries in shared directories.
constexpr int kNeighbour = 65534;
// The sysop, where the run is not the superuser's.
constexpr int kSysop = 65533;

// Eight records: four with an alias, two of them their own name.
std::string UserFile() {
  return PatternedUserFile(
      {.count = 8, .same_every = 4, .other_every = 4, .other_at = 1});
}

struct stat LinkStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

void Give(const std::string& path, int uid, mode_t mode, int gid = -1) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid < 0 ? uid : gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Runs `command` in the shell as the neighbour; fails the test when it
// does not succeed, as the test would then show nothing.
void AsNeighbour(const std::string& dir, const std::string& command) {
  const RunResult result =
      RunProgramBinary("/bin/sh", {"-c", command},
                       {.cwd = dir, .uid = kNeighbour, .gid = kNeighbour});
  EXPECT_EQ(result.exit_status, 0) << command << ": " << result.err;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(c));
  return text;
}

// Tests that act as other users need the superuser to set them up.
#define REQUIRE_ROOT()                                                  \
  if (geteuid() != 0) {                                                 \
    GTEST_SKIP() << "needs the superuser to give files to other users " \
                    "and to run as them";                               \
  }

// A root-only file of user records elsewhere in the test's directory,
// which a run must never write: "<dir>/vault/VICTIM".
std::string MakeVictim(const TempDir& dir, const std::string& users) {
  const std::string vault = dir.Join("vault");
  EXPECT_EQ(mkdir(vault.c_str(), 0700), 0);
  WriteFileBytes(vault + "/VICTIM", users);
  EXPECT_EQ(chmod((vault + "/VICTIM").c_str(), 0600), 0);
  return vault + "/VICTIM";
}

TEST(AbortWindowTest, WhatIsRenamedOrMadeDuringTheWindowIsNeverWritten) {
  REQUIRE_ROOT();
  // The superuser clears every alias; while the warning waits, the
  // neighbour (whose group may write the board's directory, and the user
  // files in it) makes a twin of the path's directory or of its last name
  // that leads to a root-only file, or renames a file of their own over the
  // user file. The three runs go on side by side, so the test waits out one
  // window.
  const std::string users = UserFile();
  const std::string theirs = PatternedUserFile({.count = 8, .same_every = 1});
  struct Case {
    const char* what;
    std::vector<const char*> files;  // made with `users` before the run
    const char* typed;
    std::string during;   // the neighbour's command; @ is the victim
    const char* cleared;  // the file edited; nullptr: the not-found message
    const char* twin;     // a link the neighbour made, checked afterwards
  };
  const Case kCases[] = {
      {"twin directory",
       {"BBS/USER.BBS"},
       "bbs/USER.BBS",
       "mkdir bbs && ln -s @ bbs/USER.BBS",
       "BBS/USER.BBS",
       "bbs/USER.BBS"},
      {"twin last name",
       {"USER.BBS"},
       "user.bbs",
       "ln -s @ user.bbs",
       "USER.BBS",
       "user.bbs"},
      {"renamed over",
       {"USER.BBS"},
       "USER.BBS",
       "mv -f THEIRS.BBS USER.BBS",
       nullptr,
       nullptr},
  };
  struct Running {
    std::unique_ptr<TempDir> dir;
    std::string victim;
    int original = -1;  // the user file as found, held open by the test
    std::unique_ptr<ChildProcess> child;
  };
  std::vector<Running> runs;
  for (const Case& c : kCases) {
    Running run;
    run.dir = std::make_unique<TempDir>();
    const TempDir& dir = *run.dir;
    run.victim = MakeVictim(dir, users);
    Give(dir.path(), 0, 0775, kNeighbour);
    ASSERT_EQ(mkdir(dir.Join("BBS").c_str(), 0755), 0);
    for (const char* file : c.files) {
      WriteFileBytes(dir.Join(file), users);
      Give(dir.Join(file), 0, 0664, kNeighbour);
    }
    WriteFileBytes(dir.Join("THEIRS.BBS"), theirs);
    Give(dir.Join("THEIRS.BBS"), kNeighbour, 0644);
    run.original = open(dir.Join(c.files[0]).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(run.original, 0);
    run.child = std::make_unique<ChildProcess>(
        NicktoolBinary(), std::vector<std::string>{c.typed, "-C"},
        ChildOptions{.cwd = dir.path()});
    runs.push_back(std::move(run));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(kCases[i].what);
    ASSERT_TRUE(runs[i].child->WaitForOutput(kClearAllWarning))
        << runs[i].child->output();
    std::string during = kCases[i].during;
    if (const size_t at = during.find('@'); at != std::string::npos) {
      during.replace(at, 1, runs[i].victim);
    }
    AsNeighbour(runs[i].dir->path(), during);
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.what);
    const TempDir& dir = *runs[i].dir;
    // Standard input stays open with nothing in it: the window runs out.
    const RunResult result = runs[i].child->Finish();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFileBytes(runs[i].victim), users);
    const std::string original =
        ReadFileBytes("/proc/self/fd/" + std::to_string(runs[i].original));
    close(runs[i].original);
    if (c.twin != nullptr) {
      EXPECT_TRUE(S_ISLNK(LinkStat(dir.Join(c.twin)).st_mode));
    }
    if (c.cleared != nullptr) {
      EXPECT_NE(result.out.find("cleared 4 aliases."), std::string::npos)
          << result.out;
      EXPECT_NE(ReadFileBytes(dir.Join(c.cleared)), users);
      EXPECT_EQ(ReadFileBytes(dir.Join(c.cleared)), original);
    } else {
      EXPECT_TRUE(result.out.ends_with(NotFoundMessage(Upper(c.typed))))
          << result.out;
      EXPECT_EQ(original, users);
      EXPECT_EQ(ReadFileBytes(dir.Join(c.typed)), theirs);
    }
  }
}

TEST(SharedDirectoryTest, TwinsAnotherUserMadeThereAreNotFound) {
  REQUIRE_ROOT();
  // The board's directory is open to every user, with the sticky bit; the
  // neighbour has made, before the run, a twin of the directory or of the
  // last name leading to a root-only file.
  const std::string users = UserFile();
  const struct {
    const char* typed;
    const char* made;  // the neighbour's command; @ is the victim
  } kCases[] = {
      {"shared/bbs/USER.BBS", "mkdir bbs && ln -s @ bbs/USER.BBS"},
      {"shared/user.bbs", "ln -s @ user.bbs"},
  };
  for (const auto& c : kCases) {
    for (const char* code : {"-CS", "-SW"}) {
      SCOPED_TRACE(::testing::Message() << c.typed << ' ' << code);
      TempDir dir;
      const std::string victim = MakeVictim(dir, users);
      const std::string shared = dir.Join("shared");
      ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
      ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
      ASSERT_EQ(mkdir((shared + "/BBS").c_str(), 0755), 0);
      WriteFileBytes(shared + "/BBS/USER.BBS", users);
      WriteFileBytes(shared + "/USER.BBS", users);
      std::string made = c.made;
      made.replace(made.find('@'), 1, victim);
      AsNeighbour(shared, made);
      const std::set<std::string> before = DirectoryEntries(shared);

      const RunResult result = RunProgramBinary(
          NicktoolBinary(), {c.typed, code}, {.cwd = dir.path()});
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(
          Unbroken(AfterBanner(result.out)),
          Unbroken(NotUsedMessage(
              Upper(c.typed), "SHARED holds names that differ only in case")));
      EXPECT_EQ(ReadFileBytes(victim), users);
      EXPECT_EQ(ReadFileBytes(shared + "/BBS/USER.BBS"), users);
      EXPECT_EQ(ReadFileBytes(shared + "/USER.BBS"), users);
      EXPECT_EQ(DirectoryEntries(shared), before);
      EXPECT_EQ(DirectoryEntries(dir.Join("vault")),
                (std::set<std::string>{"VICTIM"}));
    }
  }
}

TEST(ThirdUsersBackupTest, ABackupTheRunMayNotReplaceIsNeverWritten) {
  REQUIRE_ROOT();
  // The sysop (an ordinary user) runs the clear; beside the user file lies
  // a USER.BAK of another user that the sysop may write. In the sticky
  // shared directory the rename over it is refused, and the copy is then
  // never made into it instead; in a directory that refuses new files the
  // copy into it is refused, as it belongs to neither the sysop nor the
  // user file's owner, even where it has the user file's group and
  // permissions already. Either way the run goes on without a backup.
  const std::string users = UserFile();
  const struct {
    const char* what;
    mode_t directory_mode;
    int user_file_owner;
    mode_t user_file_mode;
    int backup_owner;
    int backup_group;
  } kCases[] = {
      {"sticky directory, the neighbour's backup", 01777, kSysop, 0666,
       kNeighbour, kNeighbour},
      {"sticky directory, the user file owner's backup", 01777, 0, 0666, 0, 0},
      {"directory that refuses new files, the neighbour's backup", 0555, kSysop,
       0666, kNeighbour, kSysop},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string board = dir.Join("board");
    ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
    WriteFileBytes(board + "/USER.BBS", users);
    Give(board + "/USER.BBS", c.user_file_owner, c.user_file_mode);
    WriteFileBytes(board + "/USER.BAK", "another user's file");
    Give(board + "/USER.BAK", c.backup_owner, 0666, c.backup_group);
    ASSERT_EQ(chmod(board.c_str(), c.directory_mode), 0);
    const ino_t inode = LinkStat(board + "/USER.BAK").st_ino;

    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"board/USER.BBS", "-CS"},
                         {.cwd = dir.path(), .uid = kSysop, .gid = kSysop});
    chmod(board.c_str(), 0755);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos)
        << result.out;
    EXPECT_NE(ReadFileBytes(board + "/USER.BBS"), users);
    EXPECT_EQ(ReadFileBytes(board + "/USER.BAK"), "another user's file");
    const struct stat backup = LinkStat(board + "/USER.BAK");
    EXPECT_EQ(backup.st_ino, inode);
    EXPECT_EQ(backup.st_uid, static_cast<uid_t>(c.backup_owner));
    EXPECT_EQ(backup.st_mode & 07777, 0666u);
    EXPECT_EQ(DirectoryEntries(board),
              (std::set<std::string>{"USER.BAK", "USER.BBS"}));
  }
}

// A board directory that refuses new files, holding the user file (as
// `user_mode`, the sysop's) and an old backup that may be written in place.
class InPlaceBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_ROOT();
    board_ = dir_.Join("board");
    ASSERT_EQ(mkdir(board_.c_str(), 0755), 0);
    WriteFileBytes(board_ + "/USER.BBS", users_);
  }

  void TearDown() override { chmod(board_.c_str(), 0755); }

  RunResult RunAsSysop() {
    EXPECT_EQ(chmod(board_.c_str(), 0555), 0);
    return RunProgramBinary(
        NicktoolBinary(), {"board/USER.BBS", "-CS"},
        {.cwd = dir_.path(), .uid = kNeighbour, .gid = kNeighbour});
  }

  const std::string users_ = UserFile();
  TempDir dir_;
  std::string board_;
};

TEST_F(InPlaceBackupTest, ABackupWithASecondNameIsNotWritten) {
  // USER.BAK is a second name of the user file, or of another file of the
  // sysop's; copying into it would empty that file first.
  const struct {
    const char* what;
    const char* linked;  // the file USER.BAK is another name of
  } kCases[] = {{"the user file", "USER.BBS"}, {"another file", "OTHER"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(board_.c_str(), 0755), 0);
    WriteFileBytes(board_ + "/USER.BBS", users_);
    WriteFileBytes(board_ + "/OTHER", "another file of the sysop's");
    for (const char* name : {"USER.BBS", "OTHER"}) {
      Give(board_ + "/" + name, kNeighbour, 0600);
    }
    unlink((board_ + "/USER.BAK").c_str());
    ASSERT_EQ(
        link((board_ + "/" + c.linked).c_str(), (board_ + "/USER.BAK").c_str()),
        0);
    const RunResult result = RunAsSysop();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos)
        << result.out;
    const std::string after = ReadFileBytes(board_ + "/USER.BBS");
    EXPECT_EQ(after.size(), users_.size());
    EXPECT_NE(after, users_);
    EXPECT_EQ(ReadFileBytes(board_ + "/OTHER"), "another file of the sysop's");
    EXPECT_EQ(LinkStat(board_ + "/USER.BAK").st_ino,
              LinkStat(board_ + "/" + c.linked).st_ino);
  }
}

TEST_F(InPlaceBackupTest, AReaderOfAWiderOldBackupReadsNoNewRecords) {
  // A neighbour opened the old, world-readable backup before the run and
  // keeps reading through that descriptor: the backup gets no copy, and
  // its access stays as it was.
  Give(board_ + "/USER.BBS", kNeighbour, 0660);
  WriteFileBytes(board_ + "/USER.BAK", "an earlier backup");
  Give(board_ + "/USER.BAK", kNeighbour, 0644);
  const int reader = open((board_ + "/USER.BAK").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  const RunResult result = RunAsSysop();
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos)
      << result.out;
  char seen[256] = {};
  const ssize_t got = pread(reader, seen, sizeof seen, 0);
  close(reader);
  EXPECT_EQ(std::string(seen, got > 0 ? static_cast<size_t>(got) : 0),
            "an earlier backup");
  EXPECT_EQ(LinkStat(board_ + "/USER.BAK").st_mode & 07777, 0644u);
}

TEST_F(InPlaceBackupTest, OnlyANewOldBackupKeepsAnEarlierReaderFromTheCopy) {
  // A neighbour opened the old, world-readable backup before it was made
  // private. Narrowed where it is (chmod), the same file gets the copy and
  // the neighbour's descriptor reads the records; removed and made anew as
  // the sysop's, 0600, by an account that may create files in the directory
  // (install), the copy goes into the new file and the descriptor keeps
  // reading the old one.
  const struct {
    const char* what;
    const char* command;  // run as root in the board's directory
    bool reader_sees_the_copy;
  } kCases[] = {
      {"narrowed in place", "chmod go-rwx USER.BAK", true},
      {"made anew",
       "rm USER.BAK && install -m 0600 -o 65534 /dev/null USER.BAK", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(board_.c_str(), 0755), 0);
    WriteFileBytes(board_ + "/USER.BBS", users_);
    Give(board_ + "/USER.BBS", kNeighbour, 0640);
    unlink((board_ + "/USER.BAK").c_str());
    WriteFileBytes(board_ + "/USER.BAK", "an earlier backup");
    Give(board_ + "/USER.BAK", kNeighbour, 0644);
    const int reader = open((board_ + "/USER.BAK").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const RunResult made =
        RunProgramBinary("/bin/sh", {"-c", c.command}, {.cwd = board_});
    ASSERT_EQ(made.exit_status, 0) << made.err;
    const RunResult result = RunAsSysop();
    EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos)
        << result.out;
    EXPECT_EQ(ReadFileBytes(board_ + "/USER.BAK"), users_);
    char seen[2048] = {};
    const ssize_t got = pread(reader, seen, sizeof seen, 0);
    close(reader);
    EXPECT_EQ(std::string(seen, got > 0 ? static_cast<size_t>(got) : 0),
              c.reader_sees_the_copy ? users_ : "an earlier backup");
  }
}

TEST_F(InPlaceBackupTest, AnOldBackupNoMoreOpenIsCopiedInto) {
  Give(board_ + "/USER.BBS", kNeighbour, 0640);
  WriteFileBytes(board_ + "/USER.BAK", std::string(100000, 'x'));
  Give(board_ + "/USER.BAK", kNeighbour, 0600);
  const RunResult result = RunAsSysop();
  EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos)
      << result.out;
  // The older, longer content is gone past the copy's end.
  EXPECT_EQ(ReadFileBytes(board_ + "/USER.BAK"), users_);
  EXPECT_EQ(LinkStat(board_ + "/USER.BAK").st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace nicktool
