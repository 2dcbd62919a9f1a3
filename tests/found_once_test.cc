// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of the rules that keep a run
// on the user file it found at the start: the file held under a name that
// is replaced or removed, a backup name that is the user file itself or a
// directory, the copy into an existing backup and what it may write, and
// entries that other users could have placed on the path.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kNeighbour = 2000;

// Whether the run found its user file: it ended with no not-found message.
bool RunFound(const FakeSystem& system) { return !NotUsed(system.output); }

// A run of `code` on the sample as USER.BBS with an earlier backup beside
// it; `stage` changes the stage first, `hooks` gets the clean run's
// operations to place its changes at.
struct Staged {
  std::function<void(FakeSystem&)> stage = [](FakeSystem&) {};
  std::function<void(FakeSystem&, const FakeSystem&)> hooks =
      [](FakeSystem&, const FakeSystem&) {};
};

std::unique_ptr<FakeSystem> RunStaged(const std::string& command,
                                      const Staged& staged) {
  const auto prepare = [&](FakeSystem& system) {
    system.command_line = command;
    system.AddFile("USER.BBS", SampleUserFile());
    system.AddFile("USER.BAK", "earlier backup");
    // The accounts the stages name, each in a group of its own.
    system.groups = {{kNeighbour, {kNeighbour}}, {2001, {2001}}};
    staged.stage(system);
  };
  FakeSystem clean;
  prepare(clean);
  RunProgram(clean);
  auto system = std::make_unique<FakeSystem>();
  prepare(*system);
  staged.hooks(*system, clean);
  EXPECT_EQ(RunProgram(*system), 0);
  EXPECT_EQ(system->open_handles, 0);
  EXPECT_FALSE(system->key_mode_at_finish);
  return system;
}

TEST(ReplacedUserFileTest, AFileRenamedOverTheNameGetsNothingWritten) {
  const struct {
    const char* what;
    const char* command;
    OpKind at;         // the operation on USER.BBS the replacement precedes
    bool held_edited;  // the file found at the start was edited
  } kCases[] = {
      // Before the walk (for -C, as its window ends): the look at the
      // name before the first read already sees the new file.
      {"in the window, clear all", "USER.BBS -C", OpKind::kEntry, false},
      {"before the walk, clear same", "USER.BBS -CS", OpKind::kEntry, false},
      {"before the walk, swap", "USER.BBS -SW", OpKind::kEntry, false},
      // During the walk: its edits went into the file found at the start,
      // and the check after the last write ends the run without a summary.
      {"during the walk, clear same", "USER.BBS -CS", OpKind::kWrite, true},
      {"during the walk, swap", "USER.BBS -SW", OpKind::kWrite, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string replacement = SampleUserFile() + "new";
    Staged staged;
    staged.hooks = [&](FakeSystem& system, const FakeSystem& clean) {
      // The last such operation before the walk's first read, or the
      // first one after it.
      const int64_t walk = WalkReadStep(clean.log, "USER.BBS");
      int64_t at = 0;
      for (const Op& op : clean.log) {
        if (!Matches(op, c.at, "USER.BBS")) continue;
        if (op.step < walk || at == 0) at = op.step;
        if (op.step > walk) break;
      }
      ASSERT_GT(at, 0);
      system.at_step[at] = [&](FakeSystem& s) {
        s.ReplaceFile("USER.BBS", replacement);
      };
    };
    const std::unique_ptr<FakeSystem> staged_run = RunStaged(c.command, staged);
    const FakeSystem& run = *staged_run;
    const std::string out = AfterBanner(run.output);
    EXPECT_TRUE(out.ends_with(NotFoundMessage("USER.BBS"))) << out;
    EXPECT_EQ(out.find("Found "), std::string::npos) << out;
    EXPECT_EQ(run.files.at("USER.BBS").data, replacement);
    EXPECT_EQ(run.writes.empty(), !c.held_edited);
  }
}

TEST(BackupTargetTest, NoCopyOverTheUserFileItselfOrADirectory) {
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    const char* command;
    const char* backup_name;
    const char* backup_after;  // "" where the name is not a file
  } kCases[] = {
      {"user file named like its backup",
       [](FakeSystem& s) { s.AddFile("X.BAK", SampleUserFile()); }, "X.BAK -CS",
       "X.BAK", ""},
      {"user file a link to the backup name",
       [](FakeSystem& s) {
         s.files["USER.BAK"].data = SampleUserFile();
         s.files["USER.BBS"] = FakeSystem::LinkTo("USER.BAK");
       },
       "USER.BBS -CS", "USER.BAK", ""},
      {"backup name a directory",
       [](FakeSystem& s) { s.files["USER.BAK"] = FakeSystem::DirectoryOf(); },
       "USER.BBS -CS", "USER.BAK", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Staged staged;
    staged.stage = c.stage;
    const std::unique_ptr<FakeSystem> staged_run = RunStaged(c.command, staged);
    const FakeSystem& run = *staged_run;
    // The run clears as it would without a backup, and no file was made.
    EXPECT_NE(run.output.find("cleared 1 aliases."), std::string::npos)
        << run.output;
    EXPECT_EQ(StepOf(run.log, OpKind::kCreate), 0);
    EXPECT_TRUE(run.OtherFiles({"USER.BBS", "USER.BAK", "X.BAK"}).empty());
  }
}

TEST(BackupTargetTest, ARenameMeetingADirectoryIsNeverFollowedByAnInPlaceCopy) {
  // The name was a file when looked at and is a directory by the rename.
  Staged staged;
  staged.hooks = [](FakeSystem& system, const FakeSystem& clean) {
    system.at_step[StepOf(clean.log, OpKind::kRename)] = [](FakeSystem& s) {
      s.files["USER.BAK"] = FakeSystem::DirectoryOf();
    };
  };
  const std::unique_ptr<FakeSystem> staged_run =
      RunStaged("USER.BBS -CS", staged);
  const FakeSystem& run = *staged_run;
  EXPECT_NE(run.output.find("cleared 1 aliases."), std::string::npos);
  // The name is held again only before the rename (what may it replace?),
  // never for a copy into it afterwards.
  EXPECT_LT(LastStepOf(run.log, OpKind::kEntry, "USER.BAK"),
            StepOf(run.log, OpKind::kRename));
  EXPECT_TRUE(run.files.at("USER.BAK").directory);
  for (const std::string& left : run.OtherFiles({"USER.BBS"})) {
    EXPECT_EQ(run.files.at(left).data, "") << left;
  }
}

TEST(InPlaceBackupTest, OnlyAPlainFileOfTheRightOwnerIsWritten) {
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    bool written;
  } kCases[] = {
      {"the earlier backup, the running user's", [](FakeSystem&) {}, true},
      {"owned by the user file's owner",
       [](FakeSystem& s) {
         s.current_user = 0;
         s.files["USER.BBS"].owner = kNeighbour;
         s.files["USER.BAK"].owner = kNeighbour;
       },
       true},
      {"owned by a third user",
       [](FakeSystem& s) { s.files["USER.BAK"].owner = kNeighbour; }, false},
      {"a hard link of the user file",
       [](FakeSystem& s) {
         s.files["USER.BAK"] = s.files["USER.BBS"];
         s.files["USER.BAK"].id = s.IdOf("USER.BBS");
       },
       false},
      {"a link to another file",
       [](FakeSystem& s) {
         s.AddFile("OTHER", "another file");
         s.files["USER.BAK"] = FakeSystem::LinkTo("OTHER");
       },
       false},
      {"a second name of another file",
       [](FakeSystem& s) {
         s.files["USER.BAK"].data = "another file";
         s.files["USER.BAK"].id = s.IdOf("USER.BAK");
         s.files["OTHER"] = s.files["USER.BAK"];
       },
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Staged staged;
    staged.stage = [&](FakeSystem& s) {
      s.Refuse(OpKind::kCreate);
      c.stage(s);
    };
    const std::unique_ptr<FakeSystem> staged_run =
        RunStaged("USER.BBS -CS", staged);
    const FakeSystem& run = *staged_run;
    EXPECT_NE(run.output.find("cleared 1 aliases."), std::string::npos);
    // The user file itself is never emptied through another name.
    EXPECT_EQ(run.files.at("USER.BBS").data.size(), SampleUserFile().size());
    if (run.files.count("OTHER") != 0) {
      EXPECT_EQ(run.files.at("OTHER").data, "another file");
    }
    if (c.written) {
      EXPECT_EQ(run.files.at("USER.BAK").data, SampleUserFile());
    } else {
      EXPECT_EQ(StepOf(run.log, OpKind::kTruncate, "USER.BAK"), 0);
    }
  }
}

TEST(InPlaceBackupTest, OnlyABackupNoMoreOpenThanTheUserFileIsWritten) {
  // A reader may hold the older backup open: a wider one is left exactly
  // as it was, its access unchanged, and gets no copy.
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    bool written;
  } kCases[] = {
      {"bits wider than the user file's",
       [](FakeSystem& s) { s.files["USER.BAK"].mode = 0644; }, false},
      {"another group with rights",
       [](FakeSystem& s) { s.files["USER.BAK"].group = 3000; }, false},
      {"another group without rights",
       [](FakeSystem& s) {
         s.files["USER.BAK"].group = 3000;
         s.files["USER.BAK"].mode = 0600;
       },
       true},
      {"narrower bits", [](FakeSystem& s) { s.files["USER.BAK"].mode = 0400; },
       true},
      {"an access list of its own",
       [](FakeSystem& s) { s.files["USER.BAK"].access_list = "user:2001:r"; },
       false},
      {"the user file's access list",
       [](FakeSystem& s) {
         s.files["USER.BBS"].access_list = "user:2001:r";
         s.files["USER.BAK"].access_list = "user:2001:r";
       },
       true},
      {"no list where the user file has one",
       [](FakeSystem& s) { s.files["USER.BBS"].access_list = "user:2001:r"; },
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Staged staged;
    staged.stage = [&](FakeSystem& s) {
      s.Refuse(OpKind::kCreate);
      s.files["USER.BBS"].mode = 0640;
      s.files["USER.BAK"].mode = 0640;
      c.stage(s);
    };
    FakeSystem before;
    before.AddFile("USER.BAK", "earlier backup");
    before.files["USER.BAK"].mode = 0640;
    staged.stage(before);
    const std::unique_ptr<FakeSystem> staged_run =
        RunStaged("USER.BBS -CS", staged);
    const FakeSystem& run = *staged_run;
    EXPECT_NE(run.output.find("cleared 1 aliases."), std::string::npos);
    const FakeSystem::FakeFile& backup = run.files.at("USER.BAK");
    EXPECT_EQ(backup.data, c.written ? SampleUserFile() : "earlier backup");
    // Its access is never changed, written or not.
    EXPECT_EQ(backup.mode, before.files.at("USER.BAK").mode);
    EXPECT_EQ(backup.group, before.files.at("USER.BAK").group);
    EXPECT_EQ(backup.access_list, before.files.at("USER.BAK").access_list);
    for (const OpKind change :
         {OpKind::kMode, OpKind::kGroup, OpKind::kCopyAcl, OpKind::kOwner}) {
      EXPECT_EQ(StepOf(run.log, change, "USER.BAK"), 0)
          << static_cast<int>(change);
    }
  }
}

TEST(InPlaceBackupTest, AFullDiskLeavesTheOlderBackupOrEmptiesIt) {
  const struct {
    const char* what;
    Reservation reservation;
    std::optional<OpKind> fails;  // of `on`, before the space is set aside
                                  // where it is the user file
    bool stops;
    const char* backup_after;  // nullptr: the user file's bytes
    const char* on = "USER.BAK";
  } kCases[] = {
      {"space refused: the older backup as it was", Reservation::kRefused,
       std::nullopt, false, "earlier backup"},
      {"the length to set aside not known: the older backup as it was",
       Reservation::kReserved, OpKind::kSize, false, "earlier backup",
       "USER.BBS"},
      {"no reservations offered: copied without", Reservation::kNotOffered,
       std::nullopt, false, nullptr},
      {"a write failing after the space was set aside", Reservation::kReserved,
       OpKind::kWrite, true, ""},
      {"a write failing where none could be set aside",
       Reservation::kNotOffered, OpKind::kWrite, true, ""},
      {"the length not set", Reservation::kReserved, OpKind::kTruncate, true,
       ""},
      {"the sync failing", Reservation::kReserved, OpKind::kSync, true, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Staged staged;
    staged.stage = [&](FakeSystem& s) {
      s.Refuse(OpKind::kCreate);
      // An older backup longer than the copy: its tail must not stay.
      s.files["USER.BAK"].data = std::string(2000, 'x');
      s.reservation = c.reservation;
    };
    staged.hooks = [&](FakeSystem& system, const FakeSystem& clean) {
      if (!c.fails) return;
      int64_t step = StepOf(clean.log, *c.fails, c.on);
      const int64_t reserved = StepOf(clean.log, OpKind::kReserve, "USER.BAK");
      for (const Op& op : clean.log) {
        if (op.step < reserved && Matches(op, *c.fails, c.on)) step = op.step;
      }
      system.FailAt(step);
    };
    const std::unique_ptr<FakeSystem> staged_run =
        RunStaged("USER.BBS -CS", staged);
    const FakeSystem& run = *staged_run;
    const std::string& backup = run.files.at("USER.BAK").data;
    if (c.backup_after == nullptr) {
      EXPECT_EQ(backup, SampleUserFile());
    } else if (std::string(c.backup_after) == "earlier backup") {
      EXPECT_EQ(backup, std::string(2000, 'x'));
    } else {
      EXPECT_EQ(backup, c.backup_after);
    }
    if (c.stops) {
      EXPECT_TRUE(std::regex_match(
          AfterBanner(run.output),
          std::regex(RunFailureReportPattern("Illegal function call"))))
          << run.output;
      EXPECT_FALSE(Walked(run.log, "USER.BBS"));
      EXPECT_EQ(run.files.at("USER.BBS").data, SampleUserFile());
    } else {
      EXPECT_NE(run.output.find("cleared 1 aliases."), std::string::npos);
    }
  }
}

TEST(BackupTargetTest, ACopyThatCannotBeRemovedIsLeftEmpty) {
  // A directory that refuses removals (append-only): a failed copy's file
  // stays, but with nothing of the user file in it.
  const struct {
    OpKind kind;
    const char* name;
  } kFailing[] = {{OpKind::kWrite, ".nicktool-USER.BAK.tmp"},
                  {OpKind::kSync, ".nicktool-USER.BAK.tmp"},
                  {OpKind::kRename, ""}};
  for (const auto& fails : kFailing) {
    SCOPED_TRACE(static_cast<int>(fails.kind));
    Staged staged;
    staged.stage = [](FakeSystem& s) { s.Refuse(OpKind::kRemove); };
    staged.hooks = [&](FakeSystem& system, const FakeSystem& clean) {
      system.FailAt(StepOf(clean.log, fails.kind, fails.name));
    };
    const std::unique_ptr<FakeSystem> staged_run =
        RunStaged("USER.BBS -CS", staged);
    const FakeSystem& run = *staged_run;
    EXPECT_EQ(run.files.at("USER.BAK").data, "earlier backup");
    const std::vector<std::string> left =
        run.OtherFiles({"USER.BBS", "USER.BAK"});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(run.files.at(left[0]).data, "");
  }
}

TEST(BackupAccessTest, TheCopyIsNoMoreOpenThanTheUserFile) {
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    unsigned mode;
    int64_t group;
    const char* access_list;
  } kCases[] = {
      {"the user file's bits and group",
       [](FakeSystem& s) {
         s.files["USER.BBS"].mode = 0640;
         s.files["USER.BBS"].group = 3000;
       },
       0640, 3000, ""},
      {"its access list",
       [](FakeSystem& s) {
         s.files["USER.BBS"].mode = 0640;
         s.files["USER.BBS"].access_list = "user:2001:r,group::---,mask::r";
       },
       0640, FakeSystem::kGroup, "user:2001:r,group::---,mask::r"},
      {"a directory's default list dropped where the user file has none",
       [](FakeSystem& s) {
         s.files["USER.BBS"].mode = 0600;
         s.inherited_access_list = "default:group:staff:rw";
       },
       0600, FakeSystem::kGroup, ""},
      {"a list where the group cannot be given: the group's entry keeps none",
       [](FakeSystem& s) {
         s.files["USER.BBS"].mode = 0660;
         s.files["USER.BBS"].group = 3000;
         s.files["USER.BBS"].access_list = "user:2001:rw-,group::rw-";
         s.Refuse(OpKind::kGroup);
       },
       0660, FakeSystem::kGroup, "user:2001:rw-,group::---"},
      {"a list that cannot be copied leaves only the owner's rights",
       [](FakeSystem& s) {
         s.files["USER.BBS"].mode = 0644;
         s.files["USER.BBS"].access_list = "user:2001:r";
         s.Refuse(OpKind::kCopyAcl);
       },
       0600, FakeSystem::kGroup, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Staged staged;
    staged.stage = c.stage;
    const std::unique_ptr<FakeSystem> staged_run =
        RunStaged("USER.BBS -CS", staged);
    const FakeSystem& run = *staged_run;
    const FakeSystem::FakeFile& backup = run.files.at("USER.BAK");
    EXPECT_EQ(backup.data, SampleUserFile());
    EXPECT_EQ(backup.mode, c.mode);
    EXPECT_EQ(backup.group, c.group);
    EXPECT_EQ(backup.access_list, c.access_list);
    // All of it before the first byte went in.
    EXPECT_LT(StepOf(run.log, OpKind::kCopyAcl, ".nicktool-USER.BAK.tmp"),
              StepOf(run.log, OpKind::kWrite, ".nicktool-USER.BAK.tmp"));
  }
}

TEST(SharedDirectoryTest, EntriesOthersCouldHaveMadeMustBeTrusted) {
  // SHARED may be written by anyone. The user file's own directory and the
  // victim are the superuser's; the neighbour owns what they made there.
  const auto shared = [](FakeSystem& s) {
    s.current_user = 0;
    s.groups = {{kNeighbour, {kNeighbour}}};
    s.files["SHARED"] = FakeSystem::DirectoryOf(0, /*others_may_write=*/true);
    s.files["SHARED/BBS"] = FakeSystem::DirectoryOf(0);
    s.AddFile("SHARED/BBS/USER.BBS", SampleUserFile());
    s.files["SHARED/BBS/USER.BBS"].owner = 0;
    s.AddFile("VICTIM", SampleUserFile());
    s.files["VICTIM"].owner = 0;
  };
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    const char* typed;
    bool found;
  } kCases[] = {
      {"the board's own directory", [](FakeSystem&) {}, "SHARED/BBS/USER.BBS",
       true},
      {"a twin directory the neighbour made",
       [](FakeSystem& s) {
         s.files["SHARED/bbs"] = FakeSystem::DirectoryOf(kNeighbour);
         s.files["SHARED/bbs/USER.BBS"] =
             FakeSystem::LinkTo("VICTIM", kNeighbour);
       },
       "SHARED/bbs/USER.BBS", false},
      {"a link the neighbour made in the shared directory",
       [](FakeSystem& s) {
         s.files["SHARED/LINK"] = FakeSystem::LinkTo("VICTIM", kNeighbour);
       },
       "SHARED/LINK", false},
      {"a directory the neighbour owns, for their own file",
       [](FakeSystem& s) {
         s.files["SHARED/MINE"] = FakeSystem::DirectoryOf(kNeighbour);
         s.AddFile("SHARED/MINE/USER.BBS", SampleUserFile());
         s.files["SHARED/MINE/USER.BBS"].owner = kNeighbour;
       },
       "SHARED/MINE/USER.BBS", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const char* code : {"-CS", "-SW", "-L"}) {
      SCOPED_TRACE(code);
      FakeSystem system;
      shared(system);
      c.stage(system);
      system.command_line = std::string(c.typed) + " " + code;
      RunProgram(system);
      // Listing is no write: only the writing options refuse the path.
      const bool found = c.found || std::string(code) == "-L";
      EXPECT_EQ(RunFound(system), found) << system.output;
      EXPECT_EQ(system.files.at("VICTIM").data, SampleUserFile());
    }
  }
}

}  // namespace
}  // namespace nicktool
