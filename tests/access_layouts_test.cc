// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of the layouts another user
// could shape through access lists, a group-writable parent or a copy they
// may write: the writing options find nothing there and write nothing, and
// a backup keeps no right of a user who could not reach the user file.
#include <gtest/gtest.h>

#include <string>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kBbs = 3000;        // the board's account and group
constexpr int64_t kMember = 2000;     // another member of group kBbs
constexpr int64_t kSysop = 4000;      // in group kBbs
constexpr int64_t kNeighbour = 5000;  // in no group of the board

// Root's run on the board's accounts.
void StageAccounts(FakeSystem& system) {
  system.current_user = 0;
  system.groups = {{kBbs, {kBbs}},
                   {kMember, {kMember, kBbs}},
                   {kSysop, {kSysop, kBbs}},
                   {kNeighbour, {kNeighbour}}};
  system.user_names = {{kBbs, "bbs"}, {kNeighbour, "neighbour"}};
  system.group_names = {{kBbs, "bbs"}};
}

bool Found(const FakeSystem& system) { return !NotUsed(system.output); }

// Runs `command` as root on the layout `stage` makes; the run.
std::unique_ptr<FakeSystem> RunAsRoot(
    const std::function<void(FakeSystem&)>& stage, const std::string& command) {
  auto system = std::make_unique<FakeSystem>();
  StageAccounts(*system);
  stage(*system);
  system->command_line = command;
  RunProgram(*system);
  return system;
}

// Whether root's -SW and -CS on `typed` both refuse the layout `stage`
// makes, writing nothing; and whether root's -SW then finds the file once
// `change` has been made to it too.
void ExpectRefusedUnless(const std::function<void(FakeSystem&)>& stage,
                         const std::string& typed,
                         const std::function<void(FakeSystem&)>& change) {
  for (const char* code : {"-SW", "-CS"}) {
    SCOPED_TRACE(code);
    const std::unique_ptr<FakeSystem> run =
        RunAsRoot(stage, typed + " " + code);
    EXPECT_FALSE(Found(*run)) << run->output;
    EXPECT_TRUE(run->writes.empty());
  }
  const std::unique_ptr<FakeSystem> changed = RunAsRoot(
      [&](FakeSystem& s) {
        stage(s);
        change(s);
      },
      typed + " -SW");
  EXPECT_TRUE(Found(*changed)) << changed->output;
}

TEST(AccessLayoutsTest, ADirectoryListsNamedWriterMustBeAbleToWriteTheFile) {
  // The neighbour, named with rwx in the board directory's list, replaced
  // USER.BBS by a link to a file of the board's they may not write.
  const auto stage = [](FakeSystem& s) {
    s.files["BBS"] = FakeSystem::OwnedDirectory(0, kBbs, 02775);
    s.files["BBS"].access_list = "user:5000:rwx,group::rwx";
    s.files["OTHER"] = FakeSystem::OwnedDirectory(kBbs, kBbs, 0755);
    s.files["OTHER/PRIVATE.DAT"] =
        FakeSystem::OwnedFile(kBbs, kBbs, 0660, SampleUserFile());
    s.files["BBS/USER.BBS"] = FakeSystem::LinkTo("OTHER/PRIVATE.DAT", 5000);
  };
  // Without the named entry the board's group alone may change it, and
  // every member may write the file.
  ExpectRefusedUnless(stage, "BBS/USER.BBS", [](FakeSystem& s) {
    s.files["BBS"].access_list.clear();
  });
}

TEST(AccessLayoutsTest, AFilesMaskIsNotItsGroupsRight) {
  // 0660 on show, but the list gives the owning group read only (the
  // group bits are the mask, widened for the sysop's entry): a member of
  // the group, who may change the board directory, moved it in.
  const auto stage = [](FakeSystem& s) {
    s.files["BBS"] = FakeSystem::OwnedDirectory(0, kBbs, 02775);
    s.files["BBS/USER.BBS"] =
        FakeSystem::OwnedFile(0, kBbs, 0660, SampleUserFile());
    s.files["BBS/USER.BBS"].access_list = "user:4000:rw-,group::r--";
  };
  ExpectRefusedUnless(stage, "BBS/USER.BBS", [](FakeSystem& s) {
    s.files["BBS/USER.BBS"].access_list = "user:4000:rw-,group::rw-";
  });
}

TEST(AccessLayoutsTest, DirectoriesAGroupMayExchangeInTheirParentAreRefused) {
  // A member of the board's group may exchange MAIN and TEST in the
  // group-writable BOARDS, though neither is theirs: each board's private
  // file is then refused, exchanged or not.
  const auto stage = [](FakeSystem& s) {
    s.files["BOARDS"] = FakeSystem::OwnedDirectory(0, kBbs, 02775);
    for (const char* board : {"BOARDS/MAIN", "BOARDS/TEST"}) {
      s.files[board] = FakeSystem::OwnedDirectory(kBbs, kBbs, 0755);
      s.files[std::string(board) + "/USER.BBS"] = FakeSystem::OwnedFile(
          kBbs, kBbs, 0600, UserFileOf({{"MAIN", "MAIN"}}));
    }
    s.files["BOARDS/TEST/USER.BBS"].data = UserFileOf({{"TEST", "TEST"}});
  };
  for (const bool exchanged : {false, true}) {
    SCOPED_TRACE(exchanged ? "exchanged" : "as made");
    const std::unique_ptr<FakeSystem> run_held = RunAsRoot(
        [&](FakeSystem& s) {
          stage(s);
          if (exchanged) s.Exchange("BOARDS/MAIN", "BOARDS/TEST");
        },
        "BOARDS/MAIN/USER.BBS -SW");
    const FakeSystem& run = *run_held;
    EXPECT_FALSE(Found(run)) << run.output;
    EXPECT_TRUE(run.writes.empty());
  }
  // A parent only root may change lets the same board through.
  const std::unique_ptr<FakeSystem> kept_held = RunAsRoot(
      [&](FakeSystem& s) {
        stage(s);
        s.files["BOARDS"].mode = 0755;
      },
      "BOARDS/MAIN/USER.BBS -SW");
  const FakeSystem& kept = *kept_held;
  EXPECT_TRUE(Found(kept)) << kept.output;
}

TEST(AccessLayoutsTest, ACopyThatOthersMayWriteIsNotRestoredFrom) {
  // The copy, 0664 of group bbs in root's own directory, may be written by
  // every member; the user file, the board's 0600, by none of them.
  const std::string cleared = UserFileOf({{"JOHN DOE", ""}});
  const std::string copy = UserFileOf({{"JOHN DOE", "EVIL CHOSEN ALIAS"}});
  const auto stage = [&](FakeSystem& s, unsigned copy_mode) {
    s.files["BBS"] = FakeSystem::OwnedDirectory(kBbs, kBbs, 0755);
    s.files["BBS/USER.BBS"] = FakeSystem::OwnedFile(kBbs, kBbs, 0600, cleared);
    s.files["SAVED"] = FakeSystem::OwnedDirectory(0, 0, 0755);
    s.files["SAVED/USER.BAK"] = FakeSystem::OwnedFile(0, kBbs, copy_mode, copy);
  };
  const std::unique_ptr<FakeSystem> run_held =
      RunAsRoot([&](FakeSystem& s) { stage(s, 0664); },
                "BBS/USER.BBS --restore SAVED/USER.BAK");
  const FakeSystem& run = *run_held;
  EXPECT_EQ(AfterBanner(run.output),
            NotUsedMessage("SAVED/USER.BAK", "group bbs may write it"));
  EXPECT_EQ(run.files.at("BBS/USER.BBS").data, cleared);
  // Read-only to the group, it is taken.
  const std::unique_ptr<FakeSystem> taken_held =
      RunAsRoot([&](FakeSystem& s) { stage(s, 0644); },
                "BBS/USER.BBS --restore SAVED/USER.BAK");
  const FakeSystem& taken = *taken_held;
  EXPECT_EQ(taken.files.at("BBS/USER.BBS").data.substr(0, 162),
            copy.substr(0, 162));
}

TEST(AccessLayoutsTest, ABackupBesideALinkKeepsNoNamedReaderWhoCannotPass) {
  // The file, 0640 with the neighbour named as a reader, lies in the
  // board's private directory; the link to it in an open one. The backup
  // lands beside the link: the neighbour's entry is kept, with no rights.
  const std::unique_ptr<FakeSystem> run_held = RunAsRoot(
      [](FakeSystem& s) {
        s.files["PRIVATE"] = FakeSystem::OwnedDirectory(0, kBbs, 0750);
        s.files["PRIVATE/USER.DAT"] =
            FakeSystem::OwnedFile(0, kBbs, 0640, SampleUserFile());
        s.files["PRIVATE/USER.DAT"].access_list = "user:5000:r--,group::r--";
        s.files["OPEN"] = FakeSystem::OwnedDirectory(0, 0, 0755);
        s.files["OPEN/USER.BBS"] = FakeSystem::LinkTo("PRIVATE/USER.DAT", 0);
      },
      "OPEN/USER.BBS -CS");
  const FakeSystem& run = *run_held;
  ASSERT_EQ(run.files.count("OPEN/USER.BAK"), 1u) << run.output;
  EXPECT_EQ(run.files.at("OPEN/USER.BAK").access_list,
            "user:5000:---,group::r--");
  EXPECT_EQ(run.files.at("OPEN/USER.BAK").mode, 0640u);
}

}  // namespace
}  // namespace nicktool
