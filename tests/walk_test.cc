// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of the walk to the user file
// and the writer rule: a name exchanged with another user's link, device or
// directory at every operation of the walk, one open per name, and the
// layouts the writing options accept and refuse.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kBoard = 3000;      // the board's account and group
constexpr int64_t kNeighbour = 2000;  // a member of the board's group
constexpr int64_t kSysop = 4000;      // in the board's group
constexpr int64_t kStranger = 5000;   // in no group of the board

// The board: BOARDS/BBS/USER.BBS, every name the board account's and open
// to its group; a private file of the board account elsewhere (VICTIM);
// and what a group member made beside the board: a link to the victim, a
// directory of their own holding such a link, a device.
void StageBoard(FakeSystem& system) {
  system.current_user = 0;
  system.groups = {{kBoard, {kBoard}},
                   {kNeighbour, {kNeighbour, kBoard}},
                   {kSysop, {kSysop, kBoard}},
                   {kStranger, {kStranger}}};
  system.files["BOARDS"] = FakeSystem::OwnedDirectory(kBoard, kBoard, 02775);
  system.files["BOARDS/BBS"] =
      FakeSystem::OwnedDirectory(kBoard, kBoard, 02775);
  system.files["BOARDS/BBS/USER.BBS"] =
      FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
  system.files["PRIVATE"] = FakeSystem::OwnedDirectory(kBoard, kBoard, 0700);
  system.files["PRIVATE/VICTIM"] =
      FakeSystem::OwnedFile(kBoard, kBoard, 0600, SampleUserFile());
  system.files["BOARDS/BBS/EVIL"] =
      FakeSystem::LinkTo("PRIVATE/VICTIM", kNeighbour);
  system.files["BOARDS/BBS/DEVICE"] = FakeSystem::SpecialOf();
  system.files["BOARDS/EVILDIR"] =
      FakeSystem::OwnedDirectory(kNeighbour, kNeighbour, 0755);
  system.files["BOARDS/EVILDIR/USER.BBS"] =
      FakeSystem::LinkTo("PRIVATE/VICTIM", kNeighbour);
}

bool Found(const FakeSystem& system) { return !NotUsed(system.output); }

// The operations of `system` up to its first read: the walk.
int64_t WalkLength(const FakeSystem& system) {
  const int64_t read = StepOf(system.log, OpKind::kRead);
  return read > 0 ? read : static_cast<int64_t>(system.log.size());
}

TEST(WalkRaceTest, AnExchangeAtAnyOperationNeverLetsTheOtherEntryThrough) {
  // The name of the user file, or its directory one level up, exchanged
  // with a group member's entry (in one step, as RENAME_EXCHANGE does) just
  // before any operation of the walk, and exchanged back before any later
  // one or never; starting from the board's layout or from the member's.
  const struct {
    const char* what;
    const char* ours;
    const char* theirs;
  } kCases[] = {
      {"a link for the user file", "BOARDS/BBS/USER.BBS", "BOARDS/BBS/EVIL"},
      {"a device for the user file", "BOARDS/BBS/USER.BBS",
       "BOARDS/BBS/DEVICE"},
      {"a directory for its directory", "BOARDS/BBS", "BOARDS/EVILDIR"},
  };
  for (const auto& c : kCases) {
    for (const char* code : {"-SW", "-CS", "-L"}) {
      for (const bool theirs_first : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << c.what << ' ' << code
                     << (theirs_first ? " from theirs" : " from ours"));
        const auto stage = [&](FakeSystem& s) {
          StageBoard(s);
          s.command_line = std::string("BOARDS/BBS/USER.BBS ") + code;
          if (theirs_first) s.Exchange(c.ours, c.theirs);
        };
        FakeSystem clean;
        stage(clean);
        RunProgram(clean);
        const int64_t walk = WalkLength(clean) + 1;
        int runs = 0;
        for (int64_t in = 1; in <= walk; ++in) {
          for (int64_t back = in + 1; back <= walk + 1; ++back) {
            FakeSystem system;
            stage(system);
            const auto exchange = [&](FakeSystem& s) {
              s.Exchange(c.ours, c.theirs);
            };
            system.at_step[in] = exchange;
            if (back <= walk) system.at_step[back] = exchange;
            RunProgram(system);
            ++runs;
            ASSERT_EQ(system.files.at("PRIVATE/VICTIM").data, SampleUserFile())
                << "exchanged at " << in << ", back at " << back;
            ASSERT_EQ(system.special_opens, 0)
                << "exchanged at " << in << ", back at " << back;
            ASSERT_EQ(system.open_handles, 0);
          }
        }
        EXPECT_GT(runs, 10);
      }
    }
  }
}

TEST(WalkRaceTest, WithoutProcAFileOpenedByNameIsKeptOnlyIfTheEntryHeldIt) {
  // No /proc to reopen the entry held: in a directory only root may change
  // the file is opened by its name, and a file renamed over that name just
  // before (by root, who keeps another file there) is neither listed nor
  // written.
  const std::string other = UserFileOf({{.name = "OTHER", .alias = "OTHER"}});
  for (const char* code : {"-L", "-CS", "-SW"}) {
    SCOPED_TRACE(code);
    const auto stage = [&](FakeSystem& s) {
      StageBoard(s);
      s.command_line = std::string("ROOTS/USER.BBS ") + code;
      s.files["ROOTS"] = FakeSystem::OwnedDirectory(0, 0, 0755);
      s.files["ROOTS/USER.BBS"] =
          FakeSystem::OwnedFile(kBoard, kBoard, 0600, SampleUserFile());
      s.files["ROOTS/OTHER"] =
          FakeSystem::OwnedFile(kBoard, kBoard, 0600, other);
      s.Refuse(OpKind::kAsFile);
    };
    FakeSystem clean;
    stage(clean);
    RunProgram(clean);
    ASSERT_TRUE(Found(clean)) << clean.output;
    const int64_t by_name =
        StepOf(clean.log, OpKind::kOpenByName, "ROOTS/USER.BBS");
    ASSERT_GT(by_name, 0);
    FakeSystem system;
    stage(system);
    system.at_step[by_name] = [](FakeSystem& s) {
      s.Exchange("ROOTS/USER.BBS", "ROOTS/OTHER");
    };
    RunProgram(system);
    EXPECT_FALSE(Found(system)) << system.output;
    EXPECT_EQ(system.output.find("OTHER"), std::string::npos);
    EXPECT_TRUE(system.writes.empty());
    EXPECT_EQ(system.files.at("ROOTS/USER.BBS").data, other);
    EXPECT_EQ(system.open_handles, 0);
  }
}

TEST(WalkOnceTest, EachNameIsOpenedOnceAndNeverLookedUpAgainInTheWalk) {
  // Through a link in the board's directory to a file in another directory
  // of the board's, with '.' and '..' on the way.
  for (const char* code : {"-L", "-LS", "-C", "-CS", "-LSC", "-SW"}) {
    SCOPED_TRACE(code);
    FakeSystem system;
    StageBoard(system);
    system.files["BOARDS/DATA"] =
        FakeSystem::OwnedDirectory(kBoard, kBoard, 02775);
    system.files["BOARDS/DATA/USER.DAT"] =
        FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
    system.files["BOARDS/BBS/USER.BBS"] =
        FakeSystem::LinkTo("BOARDS/DATA/USER.DAT", kBoard);
    system.command_line = std::string("BOARDS/./BBS/../BBS/USER.BBS ") + code;
    system.keys.push_back({0, KeyPoll::kEndOfInput});
    RunProgram(system);
    ASSERT_TRUE(Found(system)) << system.output;
    // The walk ends with the file's open from its entry.
    const int64_t walk = LastStepOf(system.log, OpKind::kAsFile);
    // The backup's names: the backup, its temporary file and the older
    // backup moved aside.
    const auto backups = [](const std::string& name) {
      return name == "BOARDS/BBS/USER.BAK" ||
             name == "BOARDS/BBS/.nicktool-USER.BAK.tmp" ||
             name == "BOARDS/BBS/.nicktool-USER.BAK.old";
    };
    std::vector<std::string> opened;
    for (const Op& op : system.log) {
      // Afterwards only the typed last name and the file's own (is it
      // still the file?) and the backup's names are opened again, each as
      // an entry.
      if (op.kind == OpKind::kEntry) {
        if (op.step <= walk) {
          opened.push_back(op.name);
        } else {
          EXPECT_TRUE(op.name == "BOARDS/BBS/USER.BBS" ||
                      op.name == "BOARDS/DATA/USER.DAT" || backups(op.name))
              << op.Text();
        }
      }
      // Nothing is looked up, or opened, by a name the system follows.
      EXPECT_TRUE(op.kind != OpKind::kLookup && op.kind != OpKind::kOpen &&
                  op.kind != OpKind::kOpenDir && op.kind != OpKind::kOpenByName)
          << op.Text();
    }
    // One open for each name walked, '.' taking none, in the walk's order
    // (the fake names each by where it leads): BOARDS, BBS, .., BBS,
    // USER.BBS, then the link's ../../BOARDS/DATA/USER.DAT.
    EXPECT_EQ(opened, (std::vector<std::string>{
                          "BOARDS", "BOARDS/BBS", "BOARDS", "BOARDS/BBS",
                          "BOARDS/BBS/USER.BBS", "BOARDS", "", "BOARDS",
                          "BOARDS/DATA", "BOARDS/DATA/USER.DAT"}));
  }
}

// One layout: the stage after StageBoard's groups, the path typed, and
// whether the writing options find the file.
struct Layout {
  const char* what;
  std::function<void(FakeSystem&)> stage;
  const char* typed;
  bool found;
  bool listed = true;  // the listing options find it
};

void ExpectLayouts(const std::vector<Layout>& layouts) {
  for (const Layout& layout : layouts) {
    for (const char* code : {"-CS", "-SW", "-L"}) {
      SCOPED_TRACE(::testing::Message() << layout.what << ' ' << code);
      FakeSystem system;
      StageBoard(system);
      system.files.erase("BOARDS/BBS/USER.BBS");
      layout.stage(system);
      system.command_line = std::string(layout.typed) + " " + code;
      RunProgram(system);
      // The listing options are no write: they find every regular file.
      const bool lists = std::string(code) == "-L" && layout.listed;
      EXPECT_EQ(Found(system), layout.found || lists) << system.output;
      EXPECT_EQ(system.files.at("PRIVATE/VICTIM").data, SampleUserFile());
      if (!layout.found) {
        EXPECT_TRUE(system.writes.empty());
      }
    }
  }
}

TEST(WriterRuleTest, TheOrdinaryLayoutsAreFound) {
  ExpectLayouts({
      {"the board's group-writable directory and file",
       [](FakeSystem& s) {
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", true},
      {"the same, run by a sysop in the group",
       [](FakeSystem& s) {
         s.current_user = kSysop;
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", true},
      {"the board's own 0755 directory and private file",
       [](FakeSystem& s) {
         s.files["BOARDS"] = FakeSystem::OwnedDirectory(kBoard, kBoard, 0755);
         s.files["BOARDS/BBS"] =
             FakeSystem::OwnedDirectory(kBoard, kBoard, 0755);
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0600, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", true},
      {"a sysop's own directory holding the board's file",
       [](FakeSystem& s) {
         s.files["SYSOP"] = FakeSystem::OwnedDirectory(kSysop, kSysop, 0755);
         s.files["SYSOP/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
       },
       "SYSOP/USER.BBS", true},
      {"root's group directory, a second board account's file",
       [](FakeSystem& s) {
         s.files["BOARDS/BBS"] = FakeSystem::OwnedDirectory(0, kBoard, 02775);
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(3001, kBoard, 0660, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", true},
      {"the board's link to its own group-writable file",
       [](FakeSystem& s) {
         s.files["BOARDS/DATA"] =
             FakeSystem::OwnedDirectory(kBoard, kBoard, 0755);
         s.files["BOARDS/DATA/USER.DAT"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::LinkTo("BOARDS/DATA/USER.DAT", kBoard);
       },
       "BOARDS/BBS/USER.BBS", true},
      {"the owner's own file in a sticky world-writable directory",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0644, SampleUserFile());
       },
       "TMP/USER.BBS", true},
      {"a world-writable file in a world-writable directory",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BBS"] = FakeSystem::OwnedFile(
             kStranger, kStranger, 0666, SampleUserFile());
       },
       "TMP/USER.BBS", true},
      {"another file system in a directory only root may change",
       [](FakeSystem& s) {
         s.files["MNT"] = FakeSystem::OwnedDirectory(0, 0, 0755);
         s.files["MNT/BBS"] = FakeSystem::OwnedDirectory(kBoard, kBoard, 0755);
         s.files["MNT/BBS"].volume = 2;
         s.files["MNT/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0600, SampleUserFile());
         s.files["MNT/BBS/USER.BBS"].volume = 2;
       },
       "MNT/BBS/USER.BBS", true},
      {"no /proc: a directory no one else may change",
       [](FakeSystem& s) {
         s.Refuse(OpKind::kAsFile);
         s.files["BOARDS"] = FakeSystem::OwnedDirectory(0, 0, 0755);
         s.files["BOARDS/BBS"] = FakeSystem::OwnedDirectory(0, 0, 0755);
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0600, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", true},
  });
}

TEST(WriterRuleTest, PathsOthersCouldHaveChosenAreNotFound) {
  ExpectLayouts({
      {"a file directly in a world-writable directory",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 0777);
         s.files["TMP/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0644, SampleUserFile());
       },
       "TMP/USER.BBS", false},
      {"another user's link in a sticky world-writable directory",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BBS"] =
             FakeSystem::LinkTo("PRIVATE/VICTIM", kNeighbour);
       },
       "TMP/USER.BBS", false},
      {"a group-writable directory, a file the group may not write",
       [](FakeSystem& s) {
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0640, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", false},
      {"the board's private file moved in by a group member",
       [](FakeSystem& s) {
         s.files["BOARDS/BBS/USER.BBS"] = s.files["PRIVATE/VICTIM"];
         s.files["BOARDS/BBS/USER.BBS"].id = s.IdOf("PRIVATE/VICTIM");
         s.files.erase("PRIVATE/VICTIM");
         s.files["PRIVATE/VICTIM"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0600, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", false},
      {"a tree of an account outside the file's group",
       [](FakeSystem& s) {
         s.files["HOME"] =
             FakeSystem::OwnedDirectory(kStranger, kStranger, 0755);
         s.files["HOME/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
       },
       "HOME/USER.BBS", false},
      {"the neighbour's own 0755 directory, their link to a private file",
       [](FakeSystem& s) {
         s.files["HOME"] =
             FakeSystem::OwnedDirectory(kNeighbour, kNeighbour, 0755);
         s.files["HOME/USER.BBS"] =
             FakeSystem::LinkTo("PRIVATE/VICTIM", kNeighbour);
       },
       "HOME/USER.BBS", false},
      {"a link at the end of a group member's directory swapped in",
       [](FakeSystem& s) { s.Exchange("BOARDS/BBS", "BOARDS/EVILDIR"); },
       "BOARDS/BBS/USER.BBS", false},
      {"case twins in the sticky group directory, the member's typed",
       [](FakeSystem& s) {
         s.files["BOARDS/BBS"] =
             FakeSystem::OwnedDirectory(kBoard, kBoard, 03775);
         s.files["BOARDS/BBS/user.bbs"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kNeighbour, kBoard, 0660, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", false},
      {"case twins in the sticky group directory, the board's typed",
       [](FakeSystem& s) {
         s.files["BOARDS/BBS"] =
             FakeSystem::OwnedDirectory(kBoard, kBoard, 03775);
         s.files["BOARDS/BBS/user.bbs"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kNeighbour, kBoard, 0660, SampleUserFile());
       },
       "BOARDS/BBS/user.bbs", false},
      {"another file system mounted in a group-writable directory",
       [](FakeSystem& s) {
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
         s.files["BOARDS/BBS/USER.BBS"].volume = 2;
       },
       "BOARDS/BBS/USER.BBS", false},
      {"no /proc: a group-writable directory",
       [](FakeSystem& s) {
         s.Refuse(OpKind::kAsFile);
         s.files["BOARDS/BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, SampleUserFile());
       },
       "BOARDS/BBS/USER.BBS", false, /*listed=*/false},
  });
}

TEST(WalkLinksTest, LinksAreWalkedAtMostFortyTimes) {
  for (const int links : {40, 41}) {
    SCOPED_TRACE(links);
    FakeSystem system;
    system.AddFile("USER.BBS", SampleUserFile());
    for (int i = 0; i < links; ++i) {
      system.files["L" + std::to_string(i)] = FakeSystem::LinkTo(
          i + 1 < links ? "L" + std::to_string(i + 1) : "USER.BBS");
    }
    system.command_line = "L0 -L";
    RunProgram(system);
    EXPECT_EQ(Found(system), links == 40) << system.output;
  }
}

TEST(WalkKindsTest, ADeviceOrAPipeAnywhereOnThePathIsNeverOpened) {
  for (const char* typed :
       {"BOARDS/BBS/DEVICE", "BOARDS/BBS/DEVICE/USER.BBS"}) {
    for (const char* code : {"-L", "-SW"}) {
      SCOPED_TRACE(::testing::Message() << typed << ' ' << code);
      FakeSystem system;
      StageBoard(system);
      system.command_line = std::string(typed) + " " + code;
      RunProgram(system);
      EXPECT_FALSE(Found(system));
      EXPECT_EQ(system.special_opens, 0);
    }
  }
}

TEST(BackupNameTest, CaseTwinsOfTheBackupInAGroupDirectoryGetNoCopy) {
  FakeSystem system;
  StageBoard(system);
  system.files["BOARDS/BBS/user.bak"] =
      FakeSystem::OwnedFile(kBoard, kBoard, 0660, "the board's backup");
  system.files["BOARDS/BBS/USER.BAK"] =
      FakeSystem::OwnedFile(kNeighbour, kBoard, 0660, "the member's file");
  system.command_line = "BOARDS/BBS/USER.BBS -CS";
  RunProgram(system);
  EXPECT_TRUE(Found(system)) << system.output;
  EXPECT_NE(system.output.find("cleared "), std::string::npos);
  EXPECT_EQ(system.files.at("BOARDS/BBS/user.bak").data, "the board's backup");
  EXPECT_EQ(system.files.at("BOARDS/BBS/USER.BAK").data, "the member's file");
  EXPECT_TRUE(system
                  .OtherFiles({"BOARDS/BBS/USER.BBS", "BOARDS/BBS/user.bak",
                               "BOARDS/BBS/USER.BAK", "BOARDS/BBS/EVIL",
                               "BOARDS/BBS/DEVICE", "PRIVATE/VICTIM",
                               "BOARDS/EVILDIR/USER.BBS"})
                  .empty());
}

}  // namespace
}  // namespace nicktool
