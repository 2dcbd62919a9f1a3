// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of the mount rule: the
// writing options enter no FUSE mount of another user than root and the
// running user, and without /proc no other mount at all, on the walk and
// on every later look at a name (is the file still named, the backup's
// name, a leftover copy's); nothing beyond such a mount's own entry is ever
// looked at. The listings enter every mount.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cli/run.h"
#include "platform/temporary_name.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kSysop = 4000;
constexpr int64_t kMember = 61001;  // a board member who mounts FUSE
constexpr uint64_t kFuseVolume = 2;

bool Found(const FakeSystem& system) { return !NotUsed(system.output); }

// Whether the run asked anything of what lies on the mount at `point`
// from step `from` on: anything but opening its entry and reading its
// mount, or anything below it.
bool LookedInto(const FakeSystem& system, const std::string& point,
                int64_t from = 1) {
  for (const Op& op : system.log) {
    if (op.step < from) continue;
    if (op.name.starts_with(point + "/")) return true;
    if (op.name == point && op.kind != OpKind::kEntry &&
        op.kind != OpKind::kMount) {
      return true;
    }
  }
  return false;
}

// BOARD, a FUSE mount of `mounter` whose root claims to be root's, holds a
// link USER.BBS to DATA/USER.BBS, the runner's own file.
void StageMountedBoard(FakeSystem& s, int64_t runner, int64_t mounter) {
  s.current_user = runner;
  s.files["BOARD"] = FakeSystem::OwnedDirectory(0, 0, 0755);
  s.files["BOARD"].volume = kFuseVolume;
  s.files["BOARD/USER.BBS"] = FakeSystem::LinkTo("DATA/USER.BBS", 0);
  s.files["BOARD/USER.BBS"].volume = kFuseVolume;
  s.fuse_mounts[kFuseVolume] = mounter;
  s.files["DATA"] = FakeSystem::OwnedDirectory(runner, runner, 0755);
  s.files["DATA/USER.BBS"] =
      FakeSystem::OwnedFile(runner, runner, 0600, SampleUserFile());
}

TEST(UserMountWalkTest, OnlyRootsAndTheRunnersOwnFuseMountsAreEntered) {
  for (const int64_t runner : {int64_t{0}, kSysop}) {
    for (const int64_t mounter : {int64_t{0}, kSysop, kMember, int64_t{-1}}) {
      for (const char* code : {"-SW", "-CS", "-L"}) {
        SCOPED_TRACE(::testing::Message()
                     << "run by " << runner << ", mounted by " << mounter << ' '
                     << code);
        FakeSystem s;
        StageMountedBoard(s, runner, mounter);
        s.command_line = std::string("BOARD/USER.BBS ") + code;
        RunProgram(s);
        const bool writes = std::string(code) != "-L";
        const bool entered = !writes || mounter == 0 || mounter == runner;
        EXPECT_EQ(Found(s), entered) << s.output;
        EXPECT_EQ(s.files.at("DATA/USER.BBS").data == SampleUserFile(),
                  !(entered && writes));
        if (!entered) {
          EXPECT_FALSE(LookedInto(s, "BOARD"));
          EXPECT_TRUE(s.writes.empty());
        }
      }
    }
  }
}

TEST(UserMountWalkTest, WithoutTheMountTableNoOtherMountIsEntered) {
  // Even root's own mount: an entry on another mount than its directory
  // cannot be told from a user's. A path that crosses no mount is found.
  for (const char* typed : {"BOARD/USER.BBS", "DATA/USER.BBS"}) {
    for (const char* code : {"-SW", "-L"}) {
      SCOPED_TRACE(::testing::Message() << typed << ' ' << code);
      FakeSystem s;
      StageMountedBoard(s, 0, 0);
      s.Refuse(OpKind::kMount);
      s.command_line = std::string(typed) + " " + code;
      RunProgram(s);
      const bool entered =
          std::string(code) == "-L" || std::string(typed) == "DATA/USER.BBS";
      EXPECT_EQ(Found(s), entered) << s.output;
      if (!entered) {
        EXPECT_FALSE(LookedInto(s, "BOARD"));
      }
    }
  }
}

TEST(UserMountLaterLooksTest, ANameAMemberMountsOnAfterTheWalkIsNotLookedAt) {
  // A member mounts a FUSE file system on a name just before the run looks
  // at it again: on the user file's name (its own, or the link's file's),
  // on the backup's name, or on a leftover copy's name.
  const struct {
    const char* what;
    const char* command;
    const char* mounted;  // the name mounted on
    int look;             // the run's look at it: its nth open as an entry
    bool found;           // the run still ends with its summary
  } kCases[] = {
      // The first look after the walk's: is the file still named?
      {"the user file's name", "BBS/USER.BBS -SW", "BBS/USER.BBS", 2, false},
      {"the name of the file a link led to", "BBS/LINK.BBS -SW",
       "DATA/USER.BBS", 2, false},
      // The backup's look before its copy, the leftovers' before their
      // removal.
      {"the backup's name", "BBS/USER.BBS -CS", "BBS/USER.BAK", 1, true},
      {"a leftover copy's name", "BBS/USER.BBS -CS", "BBS/LEFTOVER", 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto stage = [&](FakeSystem& s) {
      s.current_user = 0;
      s.command_line = c.command;
      s.files["BBS"] = FakeSystem::OwnedDirectory(0, 0, 0755);
      s.files["DATA"] = FakeSystem::OwnedDirectory(0, 0, 0755);
      s.files["BBS/USER.BBS"] =
          FakeSystem::OwnedFile(0, 0, 0600, SampleUserFile());
      s.files["DATA/USER.BBS"] =
          FakeSystem::OwnedFile(0, 0, 0600, SampleUserFile());
      s.files["BBS/LINK.BBS"] = FakeSystem::LinkTo("DATA/USER.BBS", 0);
      s.files["BBS/USER.BAK"] = FakeSystem::OwnedFile(0, 0, 0600, "earlier");
      s.fuse_mounts[kFuseVolume] = kMember;
    };
    // The leftover's name: a copy a killed run of this user file left.
    const auto leftover = [](FakeSystem&) {
      return TemporaryNameOf("USER.BAK");
    };
    FakeSystem clean;
    stage(clean);
    const std::string left = leftover(clean);
    clean.files["BBS/" + left] = FakeSystem::OwnedFile(0, 0, 0600, "copy");
    RunProgram(clean);
    const std::string mounted =
        std::string(c.mounted) == "BBS/LEFTOVER" ? "BBS/" + left : c.mounted;
    const int64_t at = StepOf(clean.log, OpKind::kEntry, mounted, c.look);
    ASSERT_GT(at, 0);

    FakeSystem s;
    stage(s);
    ASSERT_EQ(leftover(s), left);
    s.files["BBS/" + left] = FakeSystem::OwnedFile(0, 0, 0600, "copy");
    const FakeSystem::FakeFile before = s.files.at(mounted);
    s.at_step[at] = [&](FakeSystem& system) {
      system.files[mounted].volume = kFuseVolume;
    };
    RunProgram(s);
    EXPECT_EQ(Found(s), c.found) << s.output;
    EXPECT_FALSE(LookedInto(s, mounted, at)) << mounted;
    EXPECT_EQ(s.files.at(mounted).data, before.data);
    if (!c.found) {
      EXPECT_TRUE(s.writes.empty());
    }
  }
}

}  // namespace
}  // namespace nicktool
