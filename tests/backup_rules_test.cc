// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of what the backup may be
// and leave: no more reachable than the user file by the walk's way to it,
// its rename durable before the first edit, and a user file named like its
// own backup never replaced. (What it leaves beside it is in
// leftover_rules_test.cc.)
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kNeighbour = 2000;

TEST(BackupReachTest, TheBackupKeepsOnlyTheRightsOfThoseWhoCanReachTheFile) {
  // The user file is 0644 of group 1000 in BBS, which the neighbour is in;
  // `stage` sets the way to it.
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    const char* typed;
    unsigned mode;
  } kCases[] = {
      {"every directory open to all", [](FakeSystem&) {}, "BBS/USER.BBS", 0644},
      {"a private directory on the way",
       [](FakeSystem& s) { s.files["BBS"].mode = 0700; }, "BBS/USER.BBS", 0600},
      {"a directory only the file's group may pass",
       [](FakeSystem& s) { s.files["BBS"].mode = 0710; }, "BBS/USER.BBS", 0640},
      {"a directory only another group may pass",
       [](FakeSystem& s) {
         s.files["BBS"].mode = 0710;
         s.files["BBS"].group = 3000;
       },
       "BBS/USER.BBS", 0600},
      {"a directory others may pass but not read",
       [](FakeSystem& s) { s.files["BBS"].mode = 0711; }, "BBS/USER.BBS", 0644},
      // The link out of a private directory: the backup lands beside the
      // link, where everyone could read a 0644 copy.
      {"a link into a private directory",
       [](FakeSystem& s) {
         s.files["PRIVATE"] = FakeSystem::DirectoryOf();
         s.files["PRIVATE"].mode = 0700;
         s.files["PRIVATE/USER.DAT"] = s.files["BBS/USER.BBS"];
         s.files["BBS/USER.BBS"] = FakeSystem::LinkTo("PRIVATE/USER.DAT");
       },
       "BBS/USER.BBS", 0600},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem fake;
    fake.groups = {{FakeSystem::kUser, {FakeSystem::kGroup}},
                   {kNeighbour, {kNeighbour, FakeSystem::kGroup}}};
    fake.files["BBS"] = FakeSystem::DirectoryOf();
    fake.AddFile("BBS/USER.BBS", SampleUserFile());
    fake.files["BBS/USER.BBS"].mode = 0644;
    c.stage(fake);
    fake.command_line = std::string(c.typed) + " -CS";
    RunProgram(fake);
    EXPECT_NE(fake.output.find("cleared 1 aliases."), std::string::npos);
    ASSERT_EQ(fake.files.count("BBS/USER.BAK"), 1u);
    EXPECT_EQ(fake.files["BBS/USER.BAK"].data, SampleUserFile());
    EXPECT_EQ(fake.files["BBS/USER.BAK"].mode, c.mode);
  }
}

TEST(BackupReachTest, AnOlderBackupOpenToThoseWhoCannotReachTheFileIsLeft) {
  // In place, in a private directory: a 0644 older backup beside a 0644
  // user file is still wider than a backup there may be.
  for (const unsigned backup_mode : {0644u, 0600u}) {
    SCOPED_TRACE(backup_mode);
    FakeSystem fake;
    fake.Refuse(OpKind::kCreate);
    fake.files["BBS"] = FakeSystem::DirectoryOf();
    fake.files["BBS"].mode = 0700;
    fake.AddFile("BBS/USER.BBS", SampleUserFile());
    fake.files["BBS/USER.BBS"].mode = 0644;
    fake.AddFile("BBS/USER.BAK", "earlier backup");
    fake.files["BBS/USER.BAK"].mode = backup_mode;
    fake.command_line = "BBS/USER.BBS -CS";
    RunProgram(fake);
    EXPECT_NE(fake.output.find("cleared 1 aliases."), std::string::npos);
    EXPECT_EQ(fake.files["BBS/USER.BAK"].data,
              backup_mode == 0644u ? "earlier backup" : SampleUserFile());
    EXPECT_EQ(fake.files["BBS/USER.BAK"].mode, backup_mode);
  }
}

TEST(BackupDurabilityTest, TheRenameIsSyncedBeforeTheFirstEditOrTheRunStops) {
  const struct {
    const char* what;
    bool dir_sync_refused;
    bool syncfs_refused;
    bool stops;
  } kCases[] = {
      {"the directory synced", false, true, false},
      {"only the file system synced (a directory only passed through)", true,
       false, false},
      {"neither", true, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const char* code : {"-CS", "-C", "-LSC"}) {
      SCOPED_TRACE(code);
      FakeSystem fake;
      fake.command_line = std::string("USER.BBS ") + code;
      fake.AddFile("USER.BBS", SampleUserFile());
      fake.AddFile("USER.BAK", "earlier backup");
      if (c.dir_sync_refused) fake.Refuse(OpKind::kDirSync);
      if (c.syncfs_refused) fake.Refuse(OpKind::kSyncFs);
      RunProgram(fake);
      // The new copy has the name either way: the older backup is gone.
      EXPECT_EQ(fake.files["USER.BAK"].data, SampleUserFile());
      const int64_t rename =
          StepOf(fake.log, OpKind::kRename, ".nicktool-USER.BAK.tmp");
      const int64_t dirsync = StepOf(fake.log, OpKind::kDirSync);
      const int64_t syncfs =
          StepOf(fake.log, OpKind::kSyncFs, ".nicktool-USER.BAK.tmp");
      const int64_t closed =
          StepOf(fake.log, OpKind::kClose, ".nicktool-USER.BAK.tmp");
      ASSERT_GT(rename, 0);
      EXPECT_LT(rename, dirsync);
      // The file system's sync only where the directory's failed, through
      // the copy's own handle, still open.
      EXPECT_EQ(syncfs > 0, c.dir_sync_refused);
      if (syncfs > 0) {
        EXPECT_LT(dirsync, syncfs);
        EXPECT_LT(syncfs, closed);
      }
      EXPECT_EQ(fake.open_handles, 0);
      if (c.stops) {
        EXPECT_TRUE(IsIllegalFunctionCall(fake.output)) << fake.output;
        EXPECT_TRUE(fake.writes.empty());
        EXPECT_EQ(fake.files["USER.BBS"].data, SampleUserFile());
      } else {
        EXPECT_NE(fake.output.find("cleared "), std::string::npos);
        EXPECT_FALSE(fake.writes.empty());
      }
    }
  }
}

TEST(BackupTargetTest, AUserFileNamedLikeItsBackupIsKeptWhateverItsNames) {
  // X.BAK's backup name is X.BAK: the copy must not take the user file's
  // own name, even where a second name of the file would let a copy
  // replace that other name.
  for (const bool second_name : {false, true}) {
    SCOPED_TRACE(second_name ? "with a second name" : "one name");
    FakeSystem fake;
    fake.command_line = "X.BAK -CS";
    fake.AddFile("X.BAK", SampleUserFile());
    const uint64_t id = fake.IdOf("X.BAK");
    if (second_name) fake.files["OTHER"] = fake.files["X.BAK"];
    RunProgram(fake);
    EXPECT_EQ(StepOf(fake.log, OpKind::kCreate), 0);
    EXPECT_EQ(StepOf(fake.log, OpKind::kRename), 0);
    EXPECT_EQ(fake.IdOf("X.BAK"), id);
    EXPECT_NE(fake.output.find("cleared 1 aliases."), std::string::npos);
    EXPECT_NE(fake.files["X.BAK"].data, SampleUserFile());
  }
}

}  // namespace
}  // namespace nicktool
