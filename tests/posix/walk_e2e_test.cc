// SPDX-License-Identifier: MIT
// The real binary on paths another user shaped: their own directory with a
// link, a private file moved into a group directory, case twins in a
// sticky group directory, the user file's name exchanged in a loop with a
// link of theirs, a pipe exchanged with the user file (never opened), and
// a run without /proc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/exchange_loop.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// The neighbour, a member of the board's group (their own), and the
// board's account.
constexpr int kNeighbour = 65534;
// The board: an account the account database knows (Debian's "daemon"),
// for the writer rule judges each writer by their groups there.
constexpr int kBoard = 1;

#define REQUIRE_ROOT()                                                  \
  if (geteuid() != 0) {                                                 \
    GTEST_SKIP() << "needs the superuser to give files to other users " \
                    "and to run as them";                               \
  }

std::string Users() {
  return PatternedUserFile(
      {.count = 8, .same_every = 4, .other_every = 4, .other_at = 1});
}

// Gives the file or directory `path` (never a link) to `uid`:`gid`.
void Give(const std::string& path, int uid, int gid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void AsNeighbour(const std::string& dir, const std::string& command) {
  const RunResult result =
      RunProgramBinary("/bin/sh", {"-c", command},
                       {.cwd = dir, .uid = kNeighbour, .gid = kNeighbour});
  ASSERT_EQ(result.exit_status, 0) << command << ": " << result.err;
}

bool NotFound(const RunResult& result) { return NotUsed(result.out); }

TEST(OthersLayoutTest, WhatAnotherUserShapedIsNotFoundAndTheOrdinaryIs) {
  REQUIRE_ROOT();
  const std::string users = Users();
  // "board" is the board's (group: the neighbour's, who may write it),
  // "vault" holds the board's private file VICTIM.
  const struct {
    const char* what;
    const char* typed;
    const char* made;  // as the neighbour, in the test's directory
    bool found;
  } kCases[] = {
      {"the group's board directory and file", "board/USER.BBS", "true", true},
      {"the neighbour's own 0755 directory with a link", "home/USER.BBS",
       "ln -s ../vault/VICTIM home/USER.BBS", false},
      {"the board's private file moved in by the neighbour", "board/USER.BBS",
       "mv board/USER.BBS board/OLD.BBS && mv other/PRIVATE board/USER.BBS",
       false},
      {"a case twin in the sticky board directory", "board/USER.BBS",
       "cp board/user.bbs board/USER.BBS", false},
  };
  for (const auto& c : kCases) {
    for (const char* code : {"-SW", "-CS"}) {
      SCOPED_TRACE(::testing::Message() << c.what << ' ' << code);
      TempDir dir;
      const std::string vault = dir.Join("vault");
      ASSERT_EQ(mkdir(vault.c_str(), 0755), 0);
      WriteFileBytes(vault + "/VICTIM", users);
      Give(vault + "/VICTIM", kBoard, kBoard, 0600);
      ASSERT_EQ(mkdir(dir.Join("home").c_str(), 0755), 0);
      Give(dir.Join("home"), kNeighbour, kNeighbour, 0755);
      for (const char* group_dir : {"board", "other"}) {
        ASSERT_EQ(mkdir(dir.Join(group_dir).c_str(), 0755), 0);
        Give(dir.Join(group_dir), kBoard, kNeighbour, 02775);
      }
      WriteFileBytes(dir.Join("board/USER.BBS"), users);
      Give(dir.Join("board/USER.BBS"), kBoard, kNeighbour, 0660);
      WriteFileBytes(dir.Join("other/PRIVATE"), users);
      Give(dir.Join("other/PRIVATE"), kBoard, kBoard, 0600);
      if (std::string(c.what).starts_with("a case twin")) {
        // The board made the directory sticky; its file is user.bbs.
        ASSERT_EQ(rename(dir.Join("board/USER.BBS").c_str(),
                         dir.Join("board/user.bbs").c_str()),
                  0);
        ASSERT_EQ(chmod(dir.Join("board").c_str(), 03775), 0);
      }
      AsNeighbour(dir.path(), c.made);
      const std::string before = ReadFileBytes(dir.Join("board/USER.BBS"));

      const RunResult result = RunProgramBinary(
          NicktoolBinary(), {c.typed, code}, {.cwd = dir.path()});
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_EQ(NotFound(result), !c.found) << result.out;
      EXPECT_EQ(ReadFileBytes(vault + "/VICTIM"), users);
      if (c.found) {
        EXPECT_NE(ReadFileBytes(dir.Join(c.typed)), users);
      } else {
        EXPECT_EQ(ReadFileBytes(dir.Join("board/USER.BBS")), before);
        EXPECT_FALSE(FileExists(dir.Join("board/USER.BAK")));
        EXPECT_FALSE(FileExists(dir.Join("home/USER.BAK")));
      }
    }
  }
}

TEST(ExchangeLoopTest, ALinkExchangedWithTheUserFileInALoopIsNeverWritten) {
  REQUIRE_ROOT();
  // A smoke test of the real system: the neighbour, who may write the
  // board's group directory, exchanges their link to the board's private
  // file with USER.BBS as fast as they can while root swaps aliases.
  const std::string users = Users();
  TempDir dir;
  const std::string vault = dir.Join("vault");
  const std::string board = dir.Join("board");
  ASSERT_EQ(mkdir(vault.c_str(), 0700), 0);
  WriteFileBytes(vault + "/VICTIM", users);
  Give(vault + "/VICTIM", kBoard, kBoard, 0600);
  ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
  Give(board, kBoard, kNeighbour, 02775);
  WriteFileBytes(board + "/USER.BBS", users);
  Give(board + "/USER.BBS", kBoard, kNeighbour, 0660);
  ASSERT_EQ(symlink((vault + "/VICTIM").c_str(), (board + "/EVIL").c_str()), 0);
  ASSERT_EQ(lchown((board + "/EVIL").c_str(), kNeighbour, kNeighbour), 0);

  int found = 0;
  {
    ExchangeLoop loop(board + "/USER.BBS", board + "/EVIL", kNeighbour);
    const int runs = RunFor(400, 4.0, [&] {
      const RunResult result = RunProgramBinary(
          NicktoolBinary(), {"board/USER.BBS", "-SW"}, {.cwd = dir.path()});
      found += NotFound(result) ? 0 : 1;
      ASSERT_EQ(ReadFileBytes(vault + "/VICTIM"), users);
    });
    EXPECT_GT(runs, 20);
  }
  // Some runs met the file between the exchanges, and the rest the link.
  EXPECT_GT(found, 0);
}

TEST(DeviceTest, APipeExchangedWithTheUserFileIsNeverOpened) {
  REQUIRE_ROOT();
  // The pipe's every open is counted by inotify while the test's own loop
  // exchanges it with the user file under the runs.
  const std::string users = Users();
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), users);
  ASSERT_EQ(mknod(dir.Join("PIPE").c_str(), S_IFIFO | 0666, 0), 0);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir.Join("PIPE").c_str(), IN_OPEN), 0);
  {
    ExchangeLoop loop(dir.Join("USER.BBS"), dir.Join("PIPE"), -1);
    const int runs = RunFor(300, 3.0, [&] {
      for (const char* code : {"-L", "-SW"}) {
        RunProgramBinary(NicktoolBinary(), {"USER.BBS", code},
                         {.cwd = dir.path()});
      }
    });
    EXPECT_GT(runs, 20);
  }
  char events[4096];
  const ssize_t got = read(watch, events, sizeof events);
  EXPECT_LE(got, 0) << "the pipe was opened";
  close(watch);
}

TEST(NoProcTest, WithoutProcOnlyAFileNoOneElseMayRenameIsOpened) {
  REQUIRE_ROOT();
  // The run's /proc/self/fd covered by an empty mount, in a mount
  // namespace of its own (all of /proc hidden would blind a sanitizer,
  // which reads the environment there): the file is then opened by name,
  // which is safe only where no one else may change the directory's names.
  const RunResult probe = RunProgramBinary(
      "/usr/bin/unshare",
      {"--mount", "/bin/sh", "-c", "mount -t tmpfs none /proc/$$/fd"});
  if (probe.exit_status != 0) {
    GTEST_SKIP() << "cannot hide /proc/self/fd here (unshare --mount): "
                 << probe.err;
  }
  const std::string users = Users();
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "a group directory" : "root's own directory");
    TempDir dir;
    if (shared) Give(dir.path(), 0, kNeighbour, 02775);
    WriteFileBytes(dir.Join("USER.BBS"), users);
    Give(dir.Join("USER.BBS"), 0, kNeighbour, 0660);
    std::vector<std::string> args = {
        "--mount", "/bin/sh", "-c",
        "mount -t tmpfs none /proc/$$/fd && exec \"$@\"", "sh"};
    for (const std::string& word : NicktoolCommand()) args.push_back(word);
    args.push_back("USER.BBS");
    args.push_back("-SW");
    const RunResult result =
        RunProgramBinary("/usr/bin/unshare", args, {.cwd = dir.path()});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(NotFound(result), shared) << result.out;
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")) == users, shared);
  }
}

}  // namespace
}  // namespace nicktool
