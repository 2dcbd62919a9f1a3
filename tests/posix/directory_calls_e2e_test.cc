// SPDX-License-Identifier: MIT
// The real binary where the POSIX layer's directory and entry calls meet
// what real file systems do: a link whose text is longer than a first
// guess of its length, a working directory that may be searched but not
// read, a directory that refuses new files with EPERM (chattr +i), a
// directory whose sync fails on a file system whose sync fails too (the C
// library's syncs failed by a preloaded library), and a listing of names
// that a FUSE server cuts short with an error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/access_lists.h"
#include "support/fuse_server.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// An ordinary user, for the runs that must not be root's.
constexpr int kNobody = 65534;

#define REQUIRE_ROOT(why)                          \
  if (geteuid() != 0) {                            \
    GTEST_SKIP() << "needs the superuser " << why; \
  }

// The sample after -CS: MARY ROE's alias, her own name, cleared.
std::string ClearedSample() {
  return UserFileOf({{.name = "JOHN DOE", .alias = "JD"},
                     {.name = "MARY ROE", .alias = ""},
                     {.name = "NOBODY", .alias = ""}});
}

bool Cleared(const RunResult& result) {
  return result.out.find("cleared 1 aliases.") != std::string::npos;
}

// A file holding the sample at a path `length` characters long under
// `base`: directories of up to 200 characters each, then USER.BBS. Returns
// the path.
std::string SampleAtPathOfLength(const std::string& base, size_t length) {
  const std::string last = "/USER.BBS";
  std::string path = base;
  size_t left = length - base.size() - last.size();
  while (left > 0) {
    // Each directory takes its separator and at least one character, and
    // never leaves a single character over.
    size_t name = std::min<size_t>(200, left - 1);
    if (left - (name + 1) == 1) --name;
    path += "/" + std::string(name, 'd');
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path.size();
    left -= name + 1;
  }
  path += last;
  WriteFileBytes(path, SampleUserFile());
  EXPECT_EQ(path.size(), length);
  return path;
}

TEST(LinkTextTest, ALinkOfAnyLengthIsWalkedToItsEnd) {
  // Link texts on both sides of the size of the first read of a link, and
  // up to the longest a link may hold.
  for (const size_t length : {255u, 256u, 257u, 1000u, 4095u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    const std::string target = SampleAtPathOfLength(dir.path(), length);
    ASSERT_EQ(symlink(target.c_str(), dir.Join("LINK.BBS").c_str()), 0);
    const RunResult listed = RunProgramBinary(
        NicktoolBinary(), {"LINK.BBS", "-L"}, {.cwd = dir.path()});
    EXPECT_EQ(listed.exit_status, 0);
    EXPECT_NE(listed.out.find(ListingLine("JOHN DOE", "JD") +
                              ListingLine("MARY ROE", "MARY ROE")),
              std::string::npos)
        << listed.out;
    const RunResult cleared = RunProgramBinary(
        NicktoolBinary(), {"LINK.BBS", "-CS"}, {.cwd = dir.path()});
    EXPECT_TRUE(Cleared(cleared)) << cleared.out;
    EXPECT_EQ(ReadFileBytes(target), ClearedSample());
  }
}

TEST(StartDirectoryTest, AWorkingDirectoryThatMayOnlyBeSearchedIsWalkedFrom) {
  REQUIRE_ROOT("to give the board directory to an ordinary user");
  // The sysop's own board directory, which they may write and pass through
  // but not read (0311), is the working directory of a run by a relative
  // path.
  for (const char* code : {"-L", "-CS"}) {
    SCOPED_TRACE(code);
    TempDir dir;
    const std::string board = dir.Join("board");
    ASSERT_EQ(mkdir(board.c_str(), 0700), 0);
    WriteFileBytes(board + "/USER.BBS", SampleUserFile());
    ASSERT_EQ(chown((board + "/USER.BBS").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod((board + "/USER.BBS").c_str(), 0600), 0);
    ASSERT_EQ(chown(board.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(board.c_str(), 0311), 0);
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS", code},
                         {.cwd = board, .uid = kNobody, .gid = kNobody});
    ASSERT_EQ(chmod(board.c_str(), 0755), 0);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_FALSE(NotUsed(result.out)) << result.out;
    if (std::string(code) == "-L") {
      EXPECT_NE(result.out.find(ListingLine("MARY ROE", "MARY ROE")),
                std::string::npos)
          << result.out;
    } else {
      EXPECT_TRUE(Cleared(result)) << result.out;
      EXPECT_EQ(ReadFileBytes(board + "/USER.BBS"), ClearedSample());
      EXPECT_EQ(ReadFileBytes(board + "/USER.BAK"), SampleUserFile());
    }
  }
}

TEST(ImmutableDirectoryTest, TheCopyGoesIntoTheExistingBackup) {
  REQUIRE_ROOT("to make a directory immutable (chattr +i)");
  // Even root may make no new file in an immutable directory (EPERM): the
  // directory refuses the temporary file, and the copy is written into the
  // existing USER.BAK in place.
  TempDir top;
  const std::string dir = top.Join("BBS");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  WriteFileBytes(dir + "/USER.BBS", SampleUserFile());
  WriteFileBytes(dir + "/USER.BAK", "an older backup");
  ASSERT_EQ(chmod((dir + "/USER.BAK").c_str(), 0600), 0);
  int status = 0;
  const std::string said = Shell("chattr +i " + Quoted(dir), &status);
  if (status != 0) {
    GTEST_SKIP() << "chattr +i is refused here (" << said
                 << "), so no directory refuses new files to root";
  }
  const RunResult result = RunProgramBinary(
      NicktoolBinary(), {"BBS/USER.BBS", "-CS"}, {.cwd = top.path()});
  Shell("chattr -i " + Quoted(dir), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(Cleared(result)) << result.out;
  EXPECT_EQ(ReadFileBytes(dir + "/USER.BBS"), ClearedSample());
  EXPECT_EQ(ReadFileBytes(dir + "/USER.BAK"), SampleUserFile());
  EXPECT_EQ(DirectoryEntries(dir),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

// The environment that preloads the library whose directory syncs and
// file-system syncs fail (tests/support/failing_syncs.cc): for the program
// itself, not for an emulator that runs it.
std::vector<std::string> FailingSyncs() {
  const std::string preload =
      std::string("LD_PRELOAD=") + NICKTOOL_FAILING_SYNCS;
  // A sanitizer's runtime wants to be loaded first; here it comes second.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
  if (UnderEmulator()) return {"QEMU_SET_ENV=" + preload};
  return {preload};
}

TEST(DirectorySyncTest, ARenameThatCannotBeMadeDurableStopsTheRunBeforeAnEdit) {
  // The backup's directory can be read, so it is synced itself; its sync
  // fails, and so does the sync of its file system: the older backup's name
  // is the new copy's, but not on disk, so nothing is edited. A run that
  // makes no backup (-SW) has no rename to make durable and goes on.
  const struct {
    const char* code;
    bool edits;
  } kCases[] = {{"-CS", false}, {"-SW", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS", c.code},
                         {.cwd = dir.path(), .env = FailingSyncs()});
    if (c.edits) {
      EXPECT_EQ(result.out.find("Illegal function call"), std::string::npos)
          << result.out;
      EXPECT_NE(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
      continue;
    }
    EXPECT_TRUE(IsIllegalFunctionCall(result.out)) << result.out;
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), SampleUserFile());
  }
}

TEST(CutListingTest, ANameInAListingCutShortIsNotTakenWhereOthersMayChangeIt) {
  REQUIRE_ROOT("to mount a FUSE file system");
  // Root's own FUSE mount, whose root another user owns (so others may
  // change its names), holds the link USER.BBS to a file every user may
  // write. Where its names are read whole, the link is taken; where the
  // reading fails after them, a twin of the name might have come later, so
  // nothing is taken there and the file is never written.
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut short" : "whole");
    TempDir dir;
    const std::string user = dir.Join("USER.BBS");
    WriteFileBytes(user, SampleUserFile());
    ASSERT_EQ(chmod(user.c_str(), 0666), 0);
    const std::string point = dir.Join("board");
    ASSERT_EQ(mkdir(point.c_str(), 0755), 0);
    if (const char* why = UseOwnMountNamespace()) GTEST_SKIP() << why;
    std::string why_not;
    const std::unique_ptr<FuseServer> server =
        FuseServer::Mount({.point = point,
                           .link_target = user,
                           .root_owner = kNobody,
                           .listing_fails = cut},
                          &why_not);
    if (server == nullptr) {
      GTEST_SKIP() << "no FUSE file system can be served: " << why_not;
    }
    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {"board/USER.BBS", "-CS"}, {.cwd = dir.path()});
    if (cut) {
      EXPECT_TRUE(NotUsed(result.out)) << result.out;
      EXPECT_EQ(ReadFileBytes(user), SampleUserFile());
    } else {
      EXPECT_TRUE(Cleared(result)) << result.out;
      EXPECT_EQ(ReadFileBytes(user), ClearedSample());
    }
  }
}

}  // namespace
}  // namespace nicktool
