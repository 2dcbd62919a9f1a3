// SPDX-License-Identifier: MIT
// The real binary on real files: the copy into an older backup on a full
// disk and under a file-size limit, the rename's sync in a directory that
// may be written and passed but not read, and the backup of a file reached
// through a private directory. (The copies a killed run left behind are in
// leftovers_e2e_test.cc.)
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// The sysop, where the run is not the superuser's.
constexpr int kSysop = 65533;

#define REQUIRE_ROOT()                                                  \
  if (geteuid() != 0) {                                                 \
    GTEST_SKIP() << "needs the superuser to give files to other users " \
                    "and to run as them";                               \
  }

struct stat LinkStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

void Give(const std::string& path, int uid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, uid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// 666 records with an alias in every fourth: 119,880 bytes.
std::string BigUserFile() {
  return PatternedUserFile({.count = 666, .same_every = 4});
}

// A board directory of the sysop's holding the user file and an older,
// private backup; it refuses new files once the run starts, so the copy
// goes into the older backup.
class InPlaceCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_ROOT();
    board_ = dir_.Join("board");
    ASSERT_EQ(mkdir(board_.c_str(), 0755), 0);
  }
  void TearDown() override {
    chmod(board_.c_str(), 0755);
    if (mounted_) umount2(board_.c_str(), MNT_DETACH);
  }

  void Fill() {
    WriteFileBytes(board_ + "/USER.BBS", users_);
    Give(board_ + "/USER.BBS", kSysop, 0600);
    WriteFileBytes(board_ + "/USER.BAK", older_);
    Give(board_ + "/USER.BAK", kSysop, 0600);
    Give(board_, kSysop, 0555);
  }

  RunResult RunAsSysop(int64_t file_size_limit = -1) {
    return RunProgramBinary(NicktoolBinary(), {"board/USER.BBS", "-CS"},
                            {.cwd = dir_.path(),
                             .uid = kSysop,
                             .gid = kSysop,
                             .file_size_limit = file_size_limit});
  }

  const std::string users_ = BigUserFile();
  const std::string older_ = std::string(4000, 'o');
  TempDir dir_;
  std::string board_;
  bool mounted_ = false;
};

TEST_F(InPlaceCopyTest, AFullDiskLeavesTheOlderBackupAsItWas) {
  // Room for the user file and the older backup, not for a whole copy.
  if (mount("tmpfs", board_.c_str(), "tmpfs", 0, "size=192k") != 0) {
    GTEST_SKIP() << "a small tmpfs cannot be mounted here ("
                 << std::strerror(errno) << "); the fake shows the full disk";
  }
  mounted_ = true;
  Fill();
  const RunResult result = RunAsSysop();
  EXPECT_EQ(result.exit_status, 0);
  // No copy, silently: the run clears as it would without one.
  EXPECT_NE(result.out.find("cleared 167 aliases."), std::string::npos)
      << result.out;
  EXPECT_EQ(ReadFileBytes(board_ + "/USER.BAK"), older_);
}

TEST_F(InPlaceCopyTest, ACopyCutShortIsEmptiedAndTheRunStops) {
  // Writes past 50,000 bytes fail. Where the file system lets the space be
  // set aside under that limit (ext4), the copy begins and is cut short;
  // where it refuses the reservation past the limit (tmpfs), the copy never
  // begins. Either way no part of a copy may pass for the whole.
  Fill();
  const RunResult result = RunAsSysop(50000);
  EXPECT_EQ(result.exit_status, 0);
  if (IsIllegalFunctionCall(result.out)) {
    EXPECT_EQ(ReadFileBytes(board_ + "/USER.BAK"), "");
    EXPECT_EQ(ReadFileBytes(board_ + "/USER.BBS"), users_);
  } else {
    // No copy, silently; the clearing then meets the same limit in the
    // user file itself, which ends it as a failed write does.
    EXPECT_EQ(ReadFileBytes(board_ + "/USER.BAK"), older_);
  }
}

TEST(RenameSyncTest, ADirectoryThatCannotBeReadIsSyncedThroughTheCopy) {
  // Mode 0300: the sysop may write and pass it, not read it, so it is held
  // by a handle that cannot be synced; the copy's file system is.
  REQUIRE_ROOT();
  TempDir dir;
  const std::string board = dir.Join("board");
  ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
  const std::string users = BigUserFile();
  WriteFileBytes(board + "/USER.BBS", users);
  Give(board + "/USER.BBS", kSysop, 0600);
  WriteFileBytes(board + "/USER.BAK", "an older backup");
  Give(board + "/USER.BAK", kSysop, 0600);
  Give(board, kSysop, 0300);
  const RunResult result =
      RunProgramBinary(NicktoolBinary(), {"board/USER.BBS", "-CS"},
                       {.cwd = dir.path(), .uid = kSysop, .gid = kSysop});
  chmod(board.c_str(), 0755);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_NE(result.out.find("cleared 167 aliases."), std::string::npos)
      << result.out;
  EXPECT_EQ(ReadFileBytes(board + "/USER.BAK"), users);
  EXPECT_EQ(DirectoryEntries(board),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(BackupReachE2eTest, AFileOthersCannotReachGetsABackupTheyCannotRead) {
  const struct {
    const char* what;
    const char* typed;
  } kCases[] = {
      // bbs/USER.BBS is a link to private/USER.DAT, 0644 in a 0700
      // directory, of the group of nobody, who cannot pass it: the backup
      // lands in bbs/, open to all.
      {"a link out of a private directory", "bbs/USER.BBS"},
      {"the file itself in a private directory", "private/USER.DAT"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(mkdir(dir.Join("bbs").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.Join("private").c_str(), 0700), 0);
    WriteFileBytes(dir.Join("private/USER.DAT"), SampleUserFile());
    ASSERT_EQ(chmod(dir.Join("private/USER.DAT").c_str(), 0644), 0);
    // Run by an ordinary user, the file's group is their own, whose members
    // the database may list as that user alone.
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(dir.Join("private/USER.DAT").c_str(), -1, 65534), 0);
    }
    ASSERT_EQ(symlink("../private/USER.DAT", dir.Join("bbs/USER.BBS").c_str()),
              0);
    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {c.typed, "-CS"}, {.cwd = dir.path()});
    EXPECT_NE(result.out.find("cleared 1 aliases."), std::string::npos)
        << result.out;
    const std::string backup = std::string(c.typed) == "bbs/USER.BBS"
                                   ? dir.Join("bbs/USER.BAK")
                                   : dir.Join("private/USER.BAK");
    EXPECT_EQ(ReadFileBytes(backup), SampleUserFile());
    EXPECT_EQ(LinkStat(backup).st_mode & (root ? 07777 : 07707), 0600u);
  }
}

}  // namespace
}  // namespace nicktool
