// SPDX-License-Identifier: MIT
// The real binary, run by root, through a FUSE file system that a board
// member mounted on the group-writable board directory (the test serves
// /dev/fuse itself and mounts it with the member's user_id=). Its root
// claims to be root's, mode 0755, and holds a link USER.BBS to a root-only
// file: the writing options never enter it and ask its server nothing, a
// server that never answers does not hold the run, and without /proc no
// mount is entered at all. Root's own FUSE mount and the listings are
// entered as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/fuse_server.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// A board member: the mounter the kernel records (no account is needed).
constexpr int kMember = 61001;
// How long a run may wait on a server before the test ends the wait.
constexpr auto kDeadline = std::chrono::seconds(60);

std::string Users() {
  return PatternedUserFile(
      {.count = 6, .same_every = 2, .other_every = 3, .other_at = 1});
}

bool NotFound(const RunResult& result) { return NotUsed(result.out); }

// Where the member mounts: on the board directory itself, or on a
// directory of theirs inside it.
enum class Place { kOnBoard, kInsideBoard };

// The test's directory (root's, 0755): vault/VICTIM, root's 0600 file of
// users in a 0700 vault; board, group-writable for the member's group;
// and the FUSE mount, whose link USER.BBS names the victim.
class MountedBoard {
 public:
  // Mounts the server as `mounter`; `*why_not` says why it could not.
  bool Mount(Place place, int mounter, bool answers, std::string* why_not) {
    const std::string vault = dir_.Join("vault");
    EXPECT_EQ(mkdir(vault.c_str(), 0700), 0);
    WriteFileBytes(victim(), Users());
    EXPECT_EQ(chmod(victim().c_str(), 0600), 0);
    EXPECT_EQ(mkdir(dir_.Join("board").c_str(), 0755), 0);
    EXPECT_EQ(chown(dir_.Join("board").c_str(), 0, kMember), 0);
    EXPECT_EQ(chmod(dir_.Join("board").c_str(), 02775), 0);
    point_ = dir_.Join("board");
    if (place == Place::kInsideBoard) {
      point_ += "/inner";
      EXPECT_EQ(mkdir(point_.c_str(), 0755), 0);
      EXPECT_EQ(chown(point_.c_str(), kMember, kMember), 0);
    }
    if (const char* why = UseOwnMountNamespace()) {
      *why_not = why;
      return false;
    }
    server_ = FuseServer::Mount({.point = point_,
                                 .user = mounter,
                                 .group = mounter,
                                 .link_target = victim(),
                                 .answers = answers},
                                why_not);
    return server_ != nullptr;
  }

  const TempDir& dir() const { return dir_; }
  std::string victim() const { return dir_.Join("vault/VICTIM"); }
  // The user file's path through the mount, from the test's directory.
  std::string typed() const {
    return point_.substr(dir_.path().size() + 1) + "/USER.BBS";
  }
  FuseServer& server() { return *server_; }

 private:
  TempDir dir_;
  std::string point_;
  // Unmounted before the directory is taken away.
  std::unique_ptr<FuseServer> server_;
};

#define REQUIRE_ROOT()                                                     \
  if (geteuid() != 0) {                                                    \
    GTEST_SKIP() << "needs the superuser to mount a FUSE file system and " \
                    "to be the sysop the mount misleads";                  \
  }

#define MOUNT_OR_SKIP(board, place, mounter, answers)                   \
  do {                                                                  \
    std::string why_not;                                                \
    if (!(board).Mount(place, mounter, answers, &why_not)) {            \
      GTEST_SKIP() << "no FUSE file system can be served: " << why_not; \
    }                                                                   \
  } while (false)

// What root's -SW makes of the users: the victim as a run on a copy of it
// in a directory of root's own leaves it.
std::string Swapped(const std::string& users) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), users);
  RunProgramBinary(NicktoolBinary(), {"USER.BBS", "-SW"}, {.cwd = dir.path()});
  return ReadFileBytes(dir.Join("USER.BBS"));
}

// Watches for the end of the child `pid` without reaping it, which is left
// to its owner.
class EndWatch {
 public:
  explicit EndWatch(pid_t pid)
      : waiter_([this, pid] {
          siginfo_t info{};
          while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 &&
                 errno == EINTR) {
          }
          ended_.set_value();
        }) {}
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;
  // Joined once the child has ended.
  ~EndWatch() { waiter_.join(); }
  bool EndsWithin(std::chrono::seconds wait) {
    return ended_future_.wait_for(wait) == std::future_status::ready;
  }

 private:
  std::promise<void> ended_;
  std::future<void> ended_future_ = ended_.get_future();
  std::thread waiter_;
};

TEST(UserMountTest, TheWritingOptionsNeverEnterAMembersMount) {
  REQUIRE_ROOT();
  const struct {
    const char* what;
    Place place;
    bool from_inside;  // the run starts in the mount's root
  } kCases[] = {
      {"mounted on the board directory", Place::kOnBoard, false},
      {"mounted inside the board directory", Place::kInsideBoard, false},
      {"the current directory on the mount", Place::kOnBoard, true},
  };
  const std::string users = Users();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    MountedBoard board;
    MOUNT_OR_SKIP(board, c.place, kMember, true);
    const std::string cwd =
        c.from_inside ? board.dir().Join("board") : board.dir().path();
    const std::string typed = c.from_inside ? "USER.BBS" : board.typed();
    // What entering the directory asks of the server, before the runs.
    RunProgramBinary("/bin/true", {}, {.cwd = cwd});
    const size_t asked = board.server().Requests().size();
    for (const char* code : {"-SW", "-CS"}) {
      SCOPED_TRACE(code);
      const RunResult result =
          RunProgramBinary(NicktoolBinary(), {typed, code}, {.cwd = cwd});
      EXPECT_EQ(result.exit_status, 0) << result.err;
      EXPECT_TRUE(NotFound(result)) << result.out;
      EXPECT_EQ(ReadFileBytes(board.victim()), users);
      EXPECT_EQ(board.server().Requests().size(), asked)
          << "the run asked the member's server";
    }
    // The listings enter the mount: the server answers, the link is read.
    TempDir copy;
    WriteFileBytes(copy.Join("USER.BBS"), users);
    const RunResult direct =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS"}, {.cwd = copy.path()});
    const RunResult listed =
        RunProgramBinary(NicktoolBinary(), {typed, "-L"}, {.cwd = cwd});
    EXPECT_EQ(listed.out, direct.out);
    EXPECT_GT(board.server().Requests().size(), asked);
  }
}

TEST(UserMountTest, AServerThatNeverAnswersDoesNotHoldTheRun) {
  REQUIRE_ROOT();
  // The server takes every request and answers none: a run that asked it
  // anything would wait, beyond the reach of any signal, until the test
  // closes /dev/fuse after the deadline.
  const struct {
    const char* code;
    Place place;
  } kCases[] = {{"-SW", Place::kOnBoard}, {"-CS", Place::kInsideBoard}};
  const std::string users = Users();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    MountedBoard board;
    MOUNT_OR_SKIP(board, c.place, kMember, false);
    ChildProcess run(NicktoolBinary(), {board.typed(), c.code},
                     {.cwd = board.dir().path()});
    {
      EndWatch watch(run.pid());
      if (!watch.EndsWithin(kDeadline)) {
        ADD_FAILURE() << "the run still waits on the server after "
                      << kDeadline.count() << " s";
        board.server().Close();
      }
    }
    const RunResult result = run.Finish();
    EXPECT_TRUE(NotFound(result)) << result.out;
    EXPECT_EQ(ReadFileBytes(board.victim()), users);
    EXPECT_TRUE(board.server().Requests().empty());
  }
}

TEST(UserMountTest, RootsOwnFuseMountIsEntered) {
  REQUIRE_ROOT();
  MountedBoard board;
  MOUNT_OR_SKIP(board, Place::kOnBoard, 0, true);
  const std::string users = Users();
  const RunResult result = RunProgramBinary(
      NicktoolBinary(), {board.typed(), "-SW"}, {.cwd = board.dir().path()});
  EXPECT_FALSE(NotFound(result)) << result.out;
  EXPECT_EQ(ReadFileBytes(board.victim()), Swapped(users));
}

TEST(UserMountTest, WithoutProcNoMountIsEntered) {
  REQUIRE_ROOT();
  // The run's /proc/self/fdinfo covered by an empty mount, or its
  // mountinfo by /dev/null, in a mount namespace of its own: the mount of
  // an entry is then told only by statx, or by fdinfo without the table,
  // and an entry on another mount than its directory is not found, even on
  // root's own FUSE mount; a path that crosses no mount still is.
  const struct {
    const char* what;
    const char* hide;
  } kHidden[] = {
      {"no fdinfo", "mount -t tmpfs none /proc/$$/fdinfo"},
      {"no mountinfo", "mount --bind /dev/null /proc/$$/mountinfo"},
  };
  const std::string users = Users();
  for (const auto& h : kHidden) {
    SCOPED_TRACE(h.what);
    MountedBoard board;
    MOUNT_OR_SKIP(board, Place::kOnBoard, 0, true);
    ASSERT_EQ(mkdir(board.dir().Join("plain").c_str(), 0755), 0);
    WriteFileBytes(board.dir().Join("plain/USER.BBS"), users);
    const auto run_hidden = [&](const std::string& typed) {
      std::vector<std::string> args = {"--mount", "/bin/sh", "-c",
                                       std::string(h.hide) + " && exec \"$@\"",
                                       "sh"};
      for (const std::string& word : NicktoolCommand()) args.push_back(word);
      args.push_back(typed);
      args.push_back("-SW");
      return RunProgramBinary("/usr/bin/unshare", args,
                              {.cwd = board.dir().path()});
    };
    const RunResult probe = RunProgramBinary(
        "/usr/bin/unshare", {"--mount", "/bin/sh", "-c", h.hide});
    if (probe.exit_status != 0) {
      GTEST_SKIP() << "cannot hide it here (unshare --mount): " << probe.err;
    }
    const RunResult through = run_hidden(board.typed());
    EXPECT_EQ(through.exit_status, 0) << through.err;
    EXPECT_TRUE(NotFound(through)) << through.out;
    EXPECT_EQ(ReadFileBytes(board.victim()), users);
    EXPECT_TRUE(board.server().Requests().empty());
    const RunResult plain = run_hidden("plain/USER.BBS");
    EXPECT_FALSE(NotFound(plain)) << plain.out << plain.err;
    EXPECT_EQ(ReadFileBytes(board.dir().Join("plain/USER.BBS")),
              Swapped(users));
  }
}

}  // namespace
}  // namespace nicktool
