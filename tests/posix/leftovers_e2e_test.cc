// SPDX-License-Identifier: MIT
// The real binary on what backups leave beside them: a copy killed part
// way, removed by the next run of a sysop who is not root from a directory
// that cannot be listed, also after the board replaced its file; the
// board's mail and a file of root's moved in under those names, which keep
// their bytes for whoever holds them open; a run for another user file with
// the same backup met by the in-use message; and a pipe exchanged in a loop
// with those names and with the backup copied into in place, never opened.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/exchange_loop.h"
#include "support/program_texts.h"
#include "support/spawn.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// The sysop, who is not root (an account the account database knows,
// Debian's "daemon", for the writer rule judges each writer by their groups
// there); a member of the board's group; the group.
constexpr int kSysop = 1;
constexpr int kMember = 65534;
constexpr char kTemporary[] = ".nicktool-USER.BAK.tmp";

#define REQUIRE_ROOT()                                                  \
  if (geteuid() != 0) {                                                 \
    GTEST_SKIP() << "needs the superuser to give files to other users " \
                    "and to run as them";                               \
  }

void Give(const std::string& path, int uid, int gid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// The names in `dir` that begin as the program's temporary files' do.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : DirectoryEntries(dir)) {
    if (name.starts_with(".nicktool-")) names.push_back(name);
  }
  return names;
}

// The older form of a copy's name for the file at `path`: its device and
// inode in hexadecimal, and a random end.
std::string OlderFormName(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  char name[96];
  std::snprintf(name, sizeof name, ".nicktool-backup-%llx-%llx-x",
                static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return name;
}

// The bytes the descriptor `fd` reads from its start.
std::string Held(int fd) {
  char buffer[256] = {};
  const ssize_t got = pread(fd, buffer, sizeof buffer, 0);
  return std::string(buffer, got > 0 ? static_cast<size_t>(got) : 0);
}

// Starts `-CS` on `dir`/USER.BBS as the sysop and kills it (SIGKILL) as
// soon as its copy is made beside the user file, seen by inotify. True
// when the copy was still there when it died (the run may have renamed it
// already on a busy machine).
bool KillDuringTheCopy(const std::string& dir) {
  const int watch = inotify_init1(IN_CLOEXEC);
  EXPECT_GE(watch, 0);
  EXPECT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
  const RunOptions as_sysop = {.uid = kSysop, .gid = kSysop};
  const pid_t pid =
      SpawnChild(CommandWords(NicktoolBinary(), {"USER.BBS", "-CS"}, as_sysop),
                 std::nullopt, [&] {
                   const int out = open("/dev/null", O_WRONLY);
                   if (out < 0 || dup2(out, 1) < 0) return false;
                   return EnterDirectory(dir) && setgroups(0, nullptr) == 0 &&
                          setresgid(kSysop, kSysop, kSysop) == 0 &&
                          setresuid(kSysop, kSysop, kSysop) == 0;
                 });
  bool seen = false;
  alignas(inotify_event) char events[4096];
  struct pollfd ready = {watch, POLLIN, 0};
  while (!seen && poll(&ready, 1, 60'000) == 1) {
    const ssize_t got = read(watch, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 &&
          std::string(event->name).starts_with(".nicktool-")) {
        seen = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  KillChild(pid);
  close(watch);
  EXPECT_TRUE(seen) << "the run made no copy";
  return !Leftovers(dir).empty();
}

TEST(KilledCopyTest, ASysopsNextRunRemovesItFromADirectoryNotListed) {
  REQUIRE_ROOT();
  // The sysop's board directory may be written and passed but not read
  // (0300), so no run of theirs can list its names; the board may replace
  // its file after the kill (a new file renamed over, a new inode).
  const std::string users =
      PatternedUserFile({.count = 60'000, .same_every = 4});
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "the board replaced its file" : "the same file");
    TempDir top;
    const std::string board = top.Join("board");
    ASSERT_EQ(mkdir(board.c_str(), 0700), 0);
    WriteFileBytes(board + "/USER.BBS", users);
    Give(board + "/USER.BBS", kSysop, kSysop, 0600);
    Give(board, kSysop, kSysop, 0300);
    // A busy machine may let the run rename its copy before it is killed:
    // the kill is then tried again.
    bool killed_with_a_copy = false;
    for (int attempt = 0; attempt < 5 && !killed_with_a_copy; ++attempt) {
      killed_with_a_copy = KillDuringTheCopy(board);
    }
    ASSERT_TRUE(killed_with_a_copy);
    if (replaced) {
      WriteFileBytes(board + "/NEW.BBS", users);
      Give(board + "/NEW.BBS", kSysop, kSysop, 0600);
      ASSERT_EQ(
          rename((board + "/NEW.BBS").c_str(), (board + "/USER.BBS").c_str()),
          0);
    }
    for (const char* code : {"-L", "-SW"}) {
      SCOPED_TRACE(code);
      const RunResult result =
          RunProgramBinary(NicktoolBinary(), {"board/USER.BBS", code},
                           {.cwd = top.path(), .uid = kSysop, .gid = kSysop});
      EXPECT_EQ(result.exit_status, 0);
      EXPECT_NE(result.out.find("Found "), std::string::npos) << result.out;
      // A listing takes nothing away.
      EXPECT_EQ(Leftovers(board).empty(), std::string(code) == "-SW");
    }
  }
}

TEST(MovedInFileTest, AFileMovedInUnderALeftoversNameKeepsItsBytes) {
  REQUIRE_ROOT();
  // A member of the board's group moves the board's mail file and a file
  // of root's (from a directory the group may write) into the board's
  // directory under a leftover's names; the board holds its mail open.
  for (const bool mail_at_temporary : {false, true}) {
    for (const char* code : {"-SW", "-CS"}) {
      SCOPED_TRACE(::testing::Message()
                   << (mail_at_temporary ? "mail" : "root's file")
                   << " at the temporary name, " << code);
      TempDir top;
      const std::string board = top.Join("board");
      for (const char* dir : {"board", "board/msgs", "shared"}) {
        ASSERT_EQ(mkdir(top.Join(dir).c_str(), 0755), 0);
        Give(top.Join(dir), kSysop, kMember, 02775);
      }
      WriteFileBytes(board + "/USER.BBS", SampleUserFile());
      Give(board + "/USER.BBS", kSysop, kMember, 0660);
      WriteFileBytes(board + "/msgs/MAIL.DAT", "the board's mail");
      Give(board + "/msgs/MAIL.DAT", kSysop, kMember, 0660);
      WriteFileBytes(top.Join("shared/ROOT.CFG"), "root's settings");
      Give(top.Join("shared/ROOT.CFG"), 0, 0, 0600);
      const int mail = open((board + "/msgs/MAIL.DAT").c_str(), O_RDWR);
      const int config = open(top.Join("shared/ROOT.CFG").c_str(), O_RDONLY);
      ASSERT_GE(mail, 0);
      ASSERT_GE(config, 0);
      const std::string older = OlderFormName(board + "/USER.BBS");
      const std::string mail_name = mail_at_temporary ? kTemporary : older;
      const std::string config_name = mail_at_temporary ? older : kTemporary;
      const RunResult moved = RunProgramBinary(
          "/bin/sh",
          {"-c", "mv board/msgs/MAIL.DAT board/" + mail_name +
                     " && mv shared/ROOT.CFG board/" + config_name},
          {.cwd = top.path(), .uid = kMember, .gid = kMember});
      ASSERT_EQ(moved.exit_status, 0) << moved.err;

      const RunResult result = RunProgramBinary(
          NicktoolBinary(), {"board/USER.BBS", code}, {.cwd = top.path()});
      EXPECT_NE(result.out.find("Found "), std::string::npos) << result.out;
      EXPECT_EQ(Held(mail), "the board's mail");
      EXPECT_EQ(Held(config), "root's settings");
      close(mail);
      close(config);
      EXPECT_FALSE(FileExists(board + "/" + older));
    }
  }
}

TEST(SharedBackupTest, ARunForAnotherUserFileWithTheSameBackupTurnsItAway) {
  REQUIRE_ROOT();
  // USER.BBS and USER.OLD share USER.BAK; the run for USER.OLD is making
  // its copy, locked, as this test holds it.
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  WriteFileBytes(dir.Join("USER.OLD"), SampleUserFile());
  WriteFileBytes(dir.Join("USER.BAK"), "an older backup");
  WriteFileBytes(dir.Join(kTemporary), "USER.OLD's copy");
  const int other = open(dir.Join(kTemporary).c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  for (const char* code : {"-CS", "-LSC", "-SW"}) {
    SCOPED_TRACE(code);
    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {"USER.BBS", code}, {.cwd = dir.path()});
    EXPECT_EQ(result.exit_status, 0);
    if (std::string(code) == "-SW") {
      // The other writing options leave it and go on.
      EXPECT_NE(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
    } else {
      EXPECT_EQ(AfterBanner(result.out),
                "ERROR: File USER.BAK is being changed by another run.\r\n"
                "\r\n");
      EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
    }
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "an older backup");
    EXPECT_EQ(Held(other), "USER.OLD's copy");
    EXPECT_TRUE(FileExists(dir.Join(kTemporary)));
  }
  close(other);
}

// What a run took away of the leftover's name `names[0]` and the pipe's
// `names[1]` (exchanged either way round) made again: a copy made anew, or
// the pipe linked again from `pipe`, a name of it elsewhere. False when it
// cannot be.
bool PutBack(const std::string (&names)[2], const std::string& pipe) {
  struct stat st[2];
  const bool there[2] = {lstat(names[0].c_str(), &st[0]) == 0,
                         lstat(names[1].c_str(), &st[1]) == 0};
  const bool pipe_there = (there[0] && S_ISFIFO(st[0].st_mode)) ||
                          (there[1] && S_ISFIFO(st[1].st_mode));
  for (int i = 0; i < 2; ++i) {
    if (there[i]) continue;
    if (!pipe_there) {
      if (link(pipe.c_str(), names[i].c_str()) != 0) return false;
      continue;
    }
    const int fd = open(names[i].c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, "a copy", 6) == 6;
    close(fd);
    if (!written) return false;
  }
  return true;
}

TEST(LeftoverPipeTest, APipeExchangedWithTheBackupsNamesIsNeverOpened) {
  REQUIRE_ROOT();
  // Root's loop exchanges a pipe with a leftover's name, in either form,
  // where the clean-up of every writing run looks; or with the backup
  // where a sysop's run copies into it in place (a directory that refuses
  // the sysop new files). A reader holds the pipe open, so that an open for
  // writing would not fail; every open of it is counted by inotify.
  const struct {
    const char* what;
    const char* name;  // "" for the older form of the user file's copy
    int uid;
    mode_t directory_mode;
    const char* code;
  } kCases[] = {
      {"a leftover's name", kTemporary, -1, 0755, "-SW"},
      {"a leftover's older name", "", -1, 0755, "-SW"},
      {"the backup copied into in place", "USER.BAK", kSysop, 0555, "-CS"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    const std::string board = top.Join("board");
    ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
    WriteFileBytes(board + "/USER.BBS", SampleUserFile());
    WriteFileBytes(board + "/USER.BAK", "an older backup");
    for (const char* name : {"USER.BBS", "USER.BAK"}) {
      Give(board + "/" + name, kSysop, kSysop, 0600);
    }
    const std::string name =
        *c.name != '\0' ? c.name : OlderFormName(board + "/USER.BBS");
    if (name != "USER.BAK") WriteFileBytes(board + "/" + name, "a copy");
    const std::string pipe = top.Join("PIPE");
    // Open to every user whatever the umask: the sysop's run could open it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    ASSERT_EQ(chmod(pipe.c_str(), 0666), 0);
    ASSERT_EQ(link(pipe.c_str(), (board + "/PIPE").c_str()), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, pipe.c_str(), IN_OPEN), 0);
    Give(board, kSysop, kSysop, c.directory_mode);
    int runs = 0;
    {
      const std::string names[2] = {board + "/" + name, board + "/PIPE"};
      ExchangeLoop loop(names[0], names[1], -1,
                        [&] { return PutBack(names, pipe); });
      runs = RunFor(600, 4.0, [&] {
        const RunResult result =
            RunProgramBinary(NicktoolBinary(), {"board/USER.BBS", c.code},
                             {.cwd = top.path(), .uid = c.uid, .gid = c.uid});
        ASSERT_EQ(result.exit_status, 0);
      });
    }
    chmod(board.c_str(), 0755);
    EXPECT_GT(runs, 20);
    char events[4096];
    EXPECT_LE(read(watch, events, sizeof events), 0) << "the pipe was opened";
    close(watch);
    close(reader);
  }
}

}  // namespace
}  // namespace nicktool
