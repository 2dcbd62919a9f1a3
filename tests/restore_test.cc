// SPDX-License-Identifier: MIT
// --restore on the in-memory system: a table of user files changed since
// their copy was made (aliases cleared, users added, names, size bytes and
// aliases changed, copies shorter and longer), which copies are refused (the
// user file itself, a neighbour's in a shared directory), the lock, a user
// file replaced once the copy is found, a record of either file changed
// while the output stalls, a failure at every operation and a signal at
// every operation of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/user_record.h"
#include "scan/field_io.h"
#include "support/fake_log.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr char kUserFile[] = "USER.BBS";
constexpr int64_t kBoard = 3000;      // the board's account and group
constexpr int64_t kNeighbour = 2000;  // in the board's group
constexpr char kCopy[] = "USER.BAK";
constexpr size_t kRecord = 180;

// The board's file when the copy was made: four aliases a clearing run
// empties, one none, one that starts with byte 20.
std::vector<UserEntry> EarlierRecords() {
  return {{.name = "SYSOP", .alias = "SYSOP"},
          {.name = "JOHN DOE", .alias = "JD"},
          {.name = "MARY SMITH", .alias = ""},
          {.name = "BOB JONES", .alias = "\x14OLD"},
          {.name = "ALICE COOPER", .alias = "ALICE COOPER"},
          {.name = "EVE BLACK", .alias = "EVE"}};
}

// The copy's records, and the user file after every alias was cleared: 20
// NUL bytes at each alias a clearing run writes, its 21st byte kept.
std::string Copy() { return UserFileOf(EarlierRecords()); }
std::string Cleared(std::string data) {
  for (size_t at = 0; at + kRecord <= data.size(); at += kRecord) {
    const char first = data[at + kAliasOffset];
    if (first != 0 && first != kNoAliasMark) {
      data.replace(at + kAliasOffset, kAliasWriteWidth,
                   std::string(kAliasWriteWidth, '\0'));
    }
  }
  return data;
}

// A field of record `index` replaced by `bytes`, `offset` bytes into it.
void Put(std::string& data, size_t index, size_t offset,
         const std::string& bytes) {
  data.replace(index * kRecord + offset, bytes.size(), bytes);
}

std::string Restored(const std::string& name, const std::string& alias) {
  return ListingLine(name, alias, "restored.");
}

std::string Summary(int restored, int users) {
  if (restored == 0) return "No Aliases Restored.\r\n";
  return "\r\nFound " + std::to_string(restored) +
         " aliases out of a total of " + std::to_string(users) +
         " users and restored " + std::to_string(restored) + " aliases.\r\n";
}

std::string Differ(int records) {
  return " " + std::to_string(records) +
         " records differ from the copy and were left alone.\r\n";
}

struct RestoreRun {
  FakeSystem system;
  int exit_status = -1;

  // Runs `tail` with the user file and the copy stored as given; `stage`
  // changes anything else first.
  RestoreRun(const std::string& user_file, const std::string& copy,
             const std::function<void(FakeSystem&)>& stage = {},
             const std::string& tail = "USER.BBS --restore USER.BAK") {
    system.command_line = tail;
    system.AddFile(kUserFile, user_file);
    system.AddFile(kCopy, copy);
    // The accounts the stages name, each in a group of its own.
    system.groups = {{kNeighbour, {kNeighbour}}, {kBoard, {kBoard}}};
    system.user_names = {{kNeighbour, "neighbour"}, {kBoard, "bbs"}};
    system.group_names = {{kBoard, "bbs"}};
    if (stage) stage(system);
    exit_status = RunProgram(system);
  }
  std::string after_banner() const { return AfterBanner(system.output); }
  const std::string& user_file() const {
    return system.files.at(kUserFile).data;
  }
};

TEST(RestoreTest, PutsBackExactlyTheClearedAliasesThatStillMatch) {
  const struct {
    const char* what;
    // Changes the user file and the copy from Cleared(Copy()) and Copy().
    std::function<void(std::string& user, std::string& copy)> change;
    // The records whose aliases come back, by index, and their lines.
    std::vector<size_t> restored;
    std::string lines;
    int users;
    int differ = 0;
  } cases[] = {
      {"every cleared alias",
       [](std::string&, std::string&) {},
       {0, 1, 4, 5},
       Restored("SYSOP", "SYSOP") + Restored("JOHN DOE", "JD") +
           Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       6},
      {"users who came since, past the copy's end",
       [](std::string& user, std::string&) {
         user += BuildRecord({.name = "NEWBIE", .alias = ""}) +
                 BuildRecord({.name = "NEWER", .alias = "NEW ONE"});
       },
       {0, 1, 4, 5},
       Restored("SYSOP", "SYSOP") + Restored("JOHN DOE", "JD") +
           Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       8},
      {"a copy longer than the user file",
       [](std::string&, std::string& copy) {
         copy += BuildRecord({.name = "GONE", .alias = "GONE"});
       },
       {0, 1, 4, 5},
       Restored("SYSOP", "SYSOP") + Restored("JOHN DOE", "JD") +
           Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       6},
      {"a copy that ends inside the second record's alias",
       [](std::string&, std::string& copy) { copy.resize(kRecord + 80); },
       {0},
       Restored("SYSOP", "SYSOP"),
       6},
      {"a copy that ends after a record's size byte",
       [](std::string&, std::string& copy) { copy.resize(kRecord + 162); },
       {0, 1},
       Restored("SYSOP", "SYSOP") + Restored("JOHN DOE", "JD"),
       6},
      {"a name changed",
       [](std::string& user, std::string&) {
         Put(user, 1, kNameOffset, BuildField("JOHN DOE JR", kNameWidth));
       },
       {0, 4, 5},
       Restored("SYSOP", "SYSOP") + Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       6,
       1},
      {"a name's bytes after its NUL changed",
       [](std::string& user, std::string&) {
         Put(user, 0, kNameOffset + 30, "x");
       },
       {1, 4, 5},
       Restored("JOHN DOE", "JD") + Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       6,
       1},
      {"a size byte changed: the records after it no longer line up",
       [](std::string& user, std::string&) {
         // ALICE's record grows by 20 bytes; EVE's starts at 920, where
         // the copy holds no whole record.
         Put(user, 4, kSizeOffset, "\x0A");
         user.insert(5 * kRecord, std::string(20, '-'));
       },
       {0, 1},
       Restored("SYSOP", "SYSOP") + Restored("JOHN DOE", "JD"),
       6,
       1},
      {"an alias given anew",
       [](std::string& user, std::string&) {
         Put(user, 1, kAliasOffset, BuildField("JOHNNY", kAliasWidth));
       },
       {0, 4, 5},
       Restored("SYSOP", "SYSOP") + Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       6},
      {"the user file's alias starting with 20",
       [](std::string& user, std::string&) {
         Put(user, 0, kAliasOffset, "\x14");
       },
       {1, 4, 5},
       Restored("JOHN DOE", "JD") + Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       6},
      {"the copy's alias empty, or starting with 20",
       [](std::string&, std::string& copy) {
         Put(copy, 1, kAliasOffset, std::string(1, '\0'));
         Put(copy, 4, kAliasOffset, "\x14");
       },
       {0, 5},
       Restored("SYSOP", "SYSOP") + Restored("EVE BLACK", "EVE"),
       6},
      {"an alias emptied by its first byte alone",
       [](std::string& user, std::string&) {
         user = Copy();
         Put(user, 5, kAliasOffset, std::string(1, '\0'));
       },
       {5},
       Restored("EVE BLACK", "EVE"),
       6},
      {"an alias of 21 bytes: the 21st was never cleared",
       [](std::string& user, std::string& copy) {
         Put(copy, 1, kAliasOffset, "TWENTY-ONE BYTE ALIAS");
         user = Cleared(copy);
       },
       {0, 1, 4, 5},
       Restored("SYSOP", "SYSOP") + "User: JOHN DOE" + std::string(27, ' ') +
           "Alias: " + std::string(21, ' ') + "restored.\r\n" +
           Restored("ALICE COOPER", "ALICE COOPER") +
           Restored("EVE BLACK", "EVE"),
       6},
      {"the 21st byte changed since the copy: the file's own is shown",
       [](std::string& user, std::string& copy) {
         Put(copy, 1, kAliasOffset, "TWENTY-ONE BYTE ALIAS");
         Put(copy, 4, kAliasOffset, BuildField("TWENTY BYTES OF ALIA", 21));
         user = Cleared(copy);
         Put(user, 1, kAliasOffset + kAliasWriteWidth, std::string(1, '\0'));
         Put(user, 4, kAliasOffset + kAliasWriteWidth, "S");
       },
       {0, 1, 4, 5},
       Restored("SYSOP", "SYSOP") +
           Restored("JOHN DOE", "TWENTY-ONE BYTE ALIA") + "User: ALICE COOPER" +
           std::string(23, ' ') + "Alias: " + std::string(21, ' ') +
           "restored.\r\n" + Restored("EVE BLACK", "EVE"),
       6},
      {"nothing cleared",
       [](std::string& user, std::string&) { user = Copy(); },
       {},
       "",
       6},
      {"an empty user file",
       [](std::string& user, std::string&) { user = ""; },
       {},
       "",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string user = Cleared(Copy());
    std::string copy = Copy();
    c.change(user, copy);
    const RestoreRun run(user, copy);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.after_banner(),
              c.lines + Summary(static_cast<int>(c.restored.size()), c.users) +
                  (c.differ > 0 ? Differ(c.differ) : ""));
    // The copy's 20 alias bytes at each restored record, and every other
    // byte as it was.
    std::string want = user;
    for (size_t index : c.restored) {
      Put(want, index, kAliasOffset,
          copy.substr(index * kRecord + kAliasOffset, kAliasWriteWidth));
    }
    EXPECT_TRUE(run.user_file() == want);
    ASSERT_EQ(run.system.writes.size(), c.restored.size());
    for (size_t i = 0; i < c.restored.size(); ++i) {
      EXPECT_EQ(run.system.writes[i].offset,
                static_cast<int64_t>(c.restored[i] * kRecord + kAliasOffset));
      EXPECT_EQ(run.system.writes[i].bytes.size(), kAliasWriteWidth);
    }
    // The copy read only, and no backup or other file made.
    EXPECT_TRUE(run.system.files.at(kCopy).data == copy);
    EXPECT_EQ(run.system.files.size(), 2u);
    EXPECT_EQ(run.system.open_handles, 0);
  }
}

TEST(RestoreTest, UndoesEachClearingRunAndKeepsTheBoardsChanges) {
  const std::string original = UserFileOf(BundledSampleRecords());
  for (const char* code : {"-C", "-CS", "-LSC"}) {
    SCOPED_TRACE(code);
    FakeSystem clearing;
    clearing.command_line = std::string("USER.BBS ") + code;
    // A terminal on which no key comes: the window of -C runs out.
    clearing.stdin_redirected = false;
    clearing.AddFile(kUserFile, original);
    RunProgram(clearing);
    const std::string cleared = clearing.files.at(kUserFile).data;
    ASSERT_TRUE(clearing.files.at(kCopy).data == original);
    ASSERT_FALSE(clearing.writes.empty());
    // The board: a new password for JOHN DOE (bytes this program never
    // reads), a new alias for the first user cleared, a user who signs up.
    std::string board = cleared;
    Put(board, 1, 100, "NEW PASSWORD");
    const size_t anew =
        static_cast<size_t>(clearing.writes.front().offset) / kRecord;
    Put(board, anew, kAliasOffset, BuildField("ANEW", kAliasWidth));
    board += BuildRecord({.name = "NEW USER", .alias = ""});

    const RestoreRun run(board, original);
    std::string want = board;
    for (const auto& w : clearing.writes) {
      const size_t index = static_cast<size_t>(w.offset) / kRecord;
      if (index == anew) continue;
      Put(want, index, kAliasOffset,
          original.substr(index * kRecord + kAliasOffset, kAliasWriteWidth));
    }
    EXPECT_TRUE(run.user_file() == want);
    EXPECT_EQ(run.system.writes.size(), clearing.writes.size() - 1);
    EXPECT_NE(run.system.output.find(" users and restored "),
              std::string::npos);
  }
}

// The lines of a run that puts back every alias of Copy().
std::string AllRestored() {
  return Restored("SYSOP", "SYSOP") + Restored("JOHN DOE", "JD") +
         Restored("ALICE COOPER", "ALICE COOPER") +
         Restored("EVE BLACK", "EVE") + Summary(4, 6);
}

TEST(RestoreTest, FindsTheCopyOnlyWhereNoOneElseCouldHaveChosenIt) {
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    const char* tail;
    std::string after_banner;
  } cases[] = {
      {"beside the user file",
       {},
       "USER.BBS --restore user.bak",
       AllRestored()},
      {"the user file itself",
       {},
       "USER.BBS --restore USER.BBS",
       NotUsedMessage("USER.BBS", "it is the user file itself")},
      {"the user file by another path",
       {},
       "USER.BBS --restore ./user.bbs",
       NotUsedMessage("./USER.BBS", "it is the user file itself")},
      {"a second name of the user file",
       [](FakeSystem& s) {
         s.files["LINK.BAK"] = s.files[kUserFile];
         s.files["LINK.BAK"].id = s.IdOf(kUserFile);
       },
       "USER.BBS --restore LINK.BAK",
       NotUsedMessage("LINK.BAK", "it is the user file itself")},
      {"a link to the user file",
       [](FakeSystem& s) {
         s.files["SYM.BAK"] = FakeSystem::LinkTo(kUserFile);
       },
       "USER.BBS --restore SYM.BAK",
       NotUsedMessage("SYM.BAK", "it is the user file itself")},
      {"a missing copy",
       {},
       "USER.BBS --restore NONE.BAK",
       NotFoundMessage("NONE.BAK")},
      {"a directory",
       [](FakeSystem& s) { s.files["DIR.BAK"] = FakeSystem::DirectoryOf(); },
       "USER.BBS --restore DIR.BAK", NotFoundMessage("DIR.BAK")},
      {"a device",
       [](FakeSystem& s) { s.files["DEV.BAK"] = FakeSystem::SpecialOf(); },
       "USER.BBS --restore DEV.BAK",
       NotUsedMessage("DEV.BAK", "it is a device, pipe or socket")},
      {"the user file missing as well",
       {},
       "NONE.BBS --restore NONE.BAK",
       NotFoundMessage("NONE.BBS")},
      {"a neighbour's copy in a world-writable directory",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BAK"] =
             FakeSystem::OwnedFile(kNeighbour, kNeighbour, 0644, Copy());
       },
       "USER.BBS --restore TMP/USER.BAK",
       NotUsedMessage("TMP/USER.BAK", "neighbour may change TMP")},
      {"one's own copy in a sticky world-writable directory",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BAK"] =
             FakeSystem::OwnedFile(s.kUser, s.kGroup, 0600, Copy());
       },
       "USER.BBS --restore TMP/USER.BAK", AllRestored()},
      {"one's own copy in a world-writable directory",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 0777);
         s.files["TMP/USER.BAK"] =
             FakeSystem::OwnedFile(s.kUser, s.kGroup, 0600, Copy());
       },
       "USER.BBS --restore TMP/USER.BAK",
       NotUsedMessage("TMP/USER.BAK", "others may change TMP")},
      {"a world-writable directory, a user file anyone may write",
       [](FakeSystem& s) {
         s.groups = {{kNeighbour, {kNeighbour}}};
         s.files[kUserFile].mode = 0666;
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BAK"] =
             FakeSystem::OwnedFile(kNeighbour, kNeighbour, 0644, Copy());
       },
       "USER.BBS --restore TMP/USER.BAK", AllRestored()},
      {"a neighbour's link to one's own copy",
       [](FakeSystem& s) {
         s.files["MINE"] = FakeSystem::OwnedDirectory(s.kUser, s.kGroup, 0700);
         s.files["MINE/USER.BAK"] =
             FakeSystem::OwnedFile(s.kUser, s.kGroup, 0600, Copy());
         s.files["NB"] =
             FakeSystem::OwnedDirectory(kNeighbour, kNeighbour, 0755);
         s.files["NB/USER.BAK"] =
             FakeSystem::LinkTo("MINE/USER.BAK", kNeighbour);
       },
       "USER.BBS --restore NB/USER.BAK",
       NotUsedMessage("NB/USER.BAK", "neighbour may change NB")},
      {"a group's board directory whose group may write the user file",
       [](FakeSystem& s) {
         s.groups = {{kBoard, {kBoard}}, {kNeighbour, {kNeighbour, kBoard}}};
         s.files["BBS"] = FakeSystem::OwnedDirectory(kBoard, kBoard, 02775);
         s.files["BBS/USER.BBS"] =
             FakeSystem::OwnedFile(kBoard, kBoard, 0660, Cleared(Copy()));
         s.files["BBS/USER.BAK"] =
             FakeSystem::OwnedFile(kNeighbour, kBoard, 0660, Copy());
       },
       "BBS/USER.BBS --restore BBS/USER.BAK", AllRestored()},
      {"a group's board directory whose group may not write the copy's "
       "target",
       [](FakeSystem& s) {
         s.groups = {{kBoard, {kBoard}}, {kNeighbour, {kNeighbour, kBoard}}};
         s.files["BBS"] = FakeSystem::OwnedDirectory(kBoard, kBoard, 02775);
         s.files["BBS/USER.BAK"] =
             FakeSystem::OwnedFile(kNeighbour, kBoard, 0660, Copy());
       },
       "USER.BBS --restore BBS/USER.BAK",
       NotUsedMessage("BBS/USER.BAK", "bbs may change BBS")},
      {"names that differ only in case, in a shared directory",
       [](FakeSystem& s) {
         s.files[kUserFile].mode = 0666;
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
         s.files["TMP/USER.BAK"] =
             FakeSystem::OwnedFile(s.kUser, s.kGroup, 0600, Copy());
         s.files["TMP/user.bak"] =
             FakeSystem::OwnedFile(kNeighbour, kNeighbour, 0644, Copy());
       },
       "USER.BBS --restore TMP/USER.BAK",
       NotUsedMessage("TMP/USER.BAK",
                      "TMP holds names that differ only in case")},
      {"no length or name refusal: no backup is made",
       [](FakeSystem& s) {
         const std::string dir(60, 'D');
         s.files[dir + "/DB"] = s.files[kUserFile];
         s.files.erase(kUserFile);
       },
       "DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD/DB "
       "--restore USER.BAK",
       AllRestored()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RestoreRun run(Cleared(Copy()), Copy(), c.stage, c.tail);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.after_banner(), c.after_banner);
    EXPECT_EQ(run.system.writes.empty(), c.after_banner != AllRestored());
    EXPECT_EQ(run.system.special_opens, 0);
    EXPECT_EQ(run.system.open_handles, 0);
    // The copy is opened for reading only, and nothing is ever made.
    for (const Op& op : run.system.log) {
      EXPECT_FALSE(op.kind == OpKind::kAsFile &&
                   op.name.find(".BAK") != std::string::npos && op.for_writing)
          << op.Text();
      EXPECT_NE(op.kind, OpKind::kCreate) << op.Text();
    }
  }
}

TEST(RestoreTest, ACopyThatMayNotBeWrittenIsReadAllTheSame) {
  const RestoreRun run(Cleared(Copy()), Copy(), [](FakeSystem& s) {
    s.files[kCopy].read_only = true;
    s.files[kCopy].mode = 0400;
  });
  EXPECT_EQ(run.after_banner(), AllRestored());
  EXPECT_TRUE(run.user_file() == Copy());
}

TEST(RestoreTest, AnotherRunsLockStopsItBeforeTheCopyIsLookedFor) {
  const RestoreRun run(Cleared(Copy()), Copy(),
                       [](FakeSystem& s) { s.Refuse(OpKind::kLock); });
  EXPECT_EQ(run.after_banner(),
            "ERROR: File USER.BBS is being changed by another run.\r\n\r\n");
  ASSERT_FALSE(run.system.log.empty());
  EXPECT_EQ(run.system.log.back().Text(), "lock USER.BBS");
  EXPECT_TRUE(run.system.writes.empty());
}

TEST(RestoreTest, AUserFileCutOrReplacedDuringTheRunIsNotReported) {
  const RestoreRun clean(Cleared(Copy()), Copy());
  // Cut before the second record's write: nothing more is written.
  const int64_t second_write = clean.system.writes[1].step;
  const RestoreRun cut(Cleared(Copy()), Copy(), [&](FakeSystem& s) {
    s.at_step[second_write - 1] = [](FakeSystem& f) {
      f.files.at(kUserFile).data.resize(3 * kRecord);
    };
  });
  // The line's columns fill 68 of the 80, "ERROR: File " the rest.
  EXPECT_EQ(cut.after_banner(), Restored("SYSOP", "SYSOP") + "User: JOHN DOE" +
                                    std::string(27, ' ') + "Alias: JD" +
                                    std::string(18, ' ') +
                                    NotFoundMessage("USER.BBS", "\r\n"));
  EXPECT_EQ(cut.system.writes.size(), 1u);
  // Another file renamed over the name: the edits stay in the old file, and
  // the message comes in place of the summary.
  const RestoreRun replaced(Cleared(Copy()), Copy(), [&](FakeSystem& s) {
    s.at_step[second_write] = [](FakeSystem& f) {
      f.ReplaceFile(kUserFile, Cleared(Copy()));
    };
  });
  EXPECT_EQ(replaced.after_banner(),
            AllRestored().substr(0, AllRestored().find("\r\nFound")) +
                NotFoundMessage("USER.BBS"));
  EXPECT_TRUE(replaced.user_file() == Cleared(Copy()));
  EXPECT_EQ(replaced.system.writes.size(), 4u);
}

TEST(RestoreTest, AUserFileReplacedOnceTheCopyIsFoundIsNotWritten) {
  // The board renames a new file over the user file's name right after the
  // copy is found, before anything is read: neither file is written.
  const RestoreRun clean(Cleared(Copy()), Copy());
  const int64_t copy_found = StepOf(clean.system.log, OpKind::kAsFile, kCopy);
  ASSERT_GT(copy_found, 0);
  const RestoreRun replaced(Cleared(Copy()), Copy(), [&](FakeSystem& s) {
    s.at_step[copy_found + 1] = [](FakeSystem& f) {
      f.ReplaceFile(kUserFile, Cleared(Copy()));
    };
  });
  EXPECT_EQ(replaced.after_banner(), NotFoundMessage("USER.BBS"));
  EXPECT_TRUE(replaced.system.writes.empty());
  EXPECT_TRUE(replaced.user_file() == Cleared(Copy()));
}

TEST(RestoreTest, ARecordChangedWhileTheOutputStallsIsTakenAsItIsAfter) {
  // Enough restored records that the listing fills the output buffer
  // several times. At the first stall inside the walk with the next record
  // in the block the run holds of one of the files, that record, which the
  // run holds but has not reached, gets a new alias there: the board's in
  // the user file is left as it is, the copy's is the one put back.
  const struct {
    const char* file;
    const char* alias;
    bool listed;
  } kCases[] = {{kUserFile, "BOARD NEW", false}, {kCopy, "COPY NEW", true}};
  const std::string copy = PatternedUserFile({.count = 3000, .other_every = 1});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    size_t changed = 0;
    const RestoreRun run(Cleared(copy), copy, [&](FakeSystem& s) {
      for (size_t piece = 0; piece < 64; ++piece) {
        s.at_output_piece[piece] = [&changed, &c](FakeSystem& f) {
          if (changed != 0 || f.writes.empty()) return;
          const size_t next =
              static_cast<size_t>(f.writes.back().offset) / kRecord + 1;
          if (!InLastRead(f.log, c.file, next * kRecord, kRecord)) return;
          changed = next;
          Put(f.files.at(c.file).data, changed, kAliasOffset,
              BuildField(c.alias, kAliasWidth));
        };
      }
    });
    ASSERT_GT(changed, 0u);
    std::string want = copy;
    Put(want, changed, kAliasOffset, BuildField(c.alias, kAliasWidth));
    EXPECT_TRUE(run.user_file() == want);
    EXPECT_EQ(run.system.output.find(c.alias) != std::string::npos, c.listed);
    EXPECT_GT(run.system.output_pieces.size(), 2u);
  }
}

// --- A failure at every operation, a signal at every operation -----------

// The record the end of the walk's first block falls in (its usual block).
constexpr int kBoundaryRecord =
    static_cast<int>(BlockFieldIo::kDefaultBlock / 180);

// Records on both sides of the end of the walk's first block, a few with an
// alias (about ten, record 7 the first, whatever the block's size): the
// record the block ends in has one, so a read of the copy's next block comes
// between two writes (with 256 KiB blocks, the record at index 1456 starts
// in the first block and has its alias in the second). Two new users follow
// the copy's end.
const UserFilePattern& SweepPattern() {
  constexpr int kCount = kBoundaryRecord + 44;
  static const UserFilePattern pattern = {
      .count = kCount,
      .other_every = std::max(kCount / 10, 8),
      .other_at = 7,
      .replaced = {
          {kBoundaryRecord, {.name = "ALICE COOPER", .alias = "ALICE"}}}};
  return pattern;
}
const std::string& SweepCopy() {
  static const std::string data = PatternedUserFile(SweepPattern());
  return data;
}
// The copy's records with an alias, which a clean run restores.
size_t SweepRestored() {
  size_t restored = 0;
  for (int i = 0; i < SweepPattern().count; ++i) {
    restored += !PatternedUser(SweepPattern(), i).alias.empty();
  }
  return restored;
}
const std::string& SweepUserFile() {
  static const std::string data =
      Cleared(SweepCopy()) + BuildRecord({.name = "NEWBIE", .alias = ""}) +
      BuildRecord({.name = "NEWER", .alias = "NEW ONE"});
  return data;
}

// True when `tail` is the trap's message for `path`: on one line, or broken
// before the path or after it by the fit rule.
bool IsTrapMessage(const std::string& tail, const std::string& path) {
  return IsCannotUseMessage(tail, path);
}

TEST(RestoreSweep, EveryFailedOperationLosesNothing) {
  const RestoreRun clean(SweepUserFile(), SweepCopy());
  ASSERT_EQ(clean.system.writes.size(), SweepRestored());
  const std::vector<Op>& ops = clean.system.log;
  ASSERT_GE(CountOf(ops, OpKind::kRead, kCopy), 2);
  for (int64_t k = 1; k <= static_cast<int64_t>(ops.size()); ++k) {
    const Op& failed = ops[k - 1];
    SCOPED_TRACE("fail at " + std::to_string(k) + ": " + failed.Text());
    std::vector<bool> short_writes = {false};
    if (Matches(failed, OpKind::kWrite, "USER.BBS")) {
      short_writes.push_back(true);
    }
    for (const bool short_write : short_writes) {
      const RestoreRun run(SweepUserFile(), SweepCopy(), [&](FakeSystem& s) {
        short_write ? s.ShortAt(k) : s.FailAt(k);
      });
      const FakeSystem& s = run.system;
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(s.open_handles, 0);
      EXPECT_TRUE(s.files.at(kCopy).data == SweepCopy());
      EXPECT_EQ(s.files.size(), 2u);
      // The clean run's writes up to the failure; after a failed write only
      // the old bytes of its record, put back.
      const bool write_failed = Matches(failed, OpKind::kWrite, "USER.BBS");
      size_t written = 0;
      for (const auto& w : s.writes) {
        if (write_failed && w.step >= k) {
          // The failed write itself (part of it, for a short one), then the
          // record's old bytes.
          if (w.step > k) {
            EXPECT_EQ(w.bytes,
                      SweepUserFile().substr(w.offset, w.bytes.size()));
          }
          continue;
        }
        ASSERT_LT(written, clean.system.writes.size());
        EXPECT_EQ(w.offset, clean.system.writes[written].offset);
        EXPECT_EQ(w.bytes, clean.system.writes[written].bytes);
        ++written;
      }
      // Every record whole: as it was, or as the clean run left it.
      const std::string& after = run.user_file();
      ASSERT_EQ(after.size(), SweepUserFile().size());
      for (size_t at = 0; at < after.size(); at += kRecord) {
        EXPECT_TRUE(
            after.compare(at, kRecord, SweepUserFile(), at, kRecord) == 0 ||
            after.compare(at, kRecord, clean.user_file(), at, kRecord) == 0)
            << "record at " << at;
      }
      // What was written reached the disk before the file was closed.
      if (written > 0) {
        const int64_t sync = StepOf(s.log, OpKind::kSync, "USER.BBS");
        EXPECT_GT(sync, s.writes.back().step);
      }
      // The output: the clean run's, or its start and the one message,
      // naming the copy where the copy failed.
      if (s.output == clean.system.output) continue;
      const size_t message = s.output.rfind("ERROR: File ");
      ASSERT_NE(message, std::string::npos) << s.output;
      const std::string before = s.output.substr(0, message);
      EXPECT_TRUE(clean.system.output.starts_with(before));
      EXPECT_EQ(before.find("Found "), std::string::npos);
      EXPECT_EQ(NamesListedAs(before, {"restored."}).size(), written);
      const std::string tail = s.output.substr(message);
      if (failed.Text().find("USER.BAK") != std::string::npos) {
        EXPECT_TRUE(IsTrapMessage(tail, "USER.BAK")) << tail;
      } else if (failed.Text().find("USER.BBS") != std::string::npos) {
        EXPECT_TRUE(IsTrapMessage(tail, "USER.BBS")) << tail;
      } else {
        EXPECT_TRUE(IsTrapMessage(tail, "USER.BAK") ||
                    IsTrapMessage(tail, "USER.BBS"))
            << tail;
      }
    }
  }
}

TEST(RestoreSweep, EverySignalPointFinishesTheRecordInProgress) {
  // Every record restored, so each has an operation of its own, its write.
  const std::string copy = PatternedUserFile({.count = 200, .other_every = 1});
  const RestoreRun clean(Cleared(copy), copy);
  ASSERT_EQ(clean.system.writes.size(), 200u);
  const std::vector<Op>& ops = clean.system.log;
  for (int64_t k = 1; k <= static_cast<int64_t>(ops.size()); ++k) {
    SCOPED_TRACE("signal at " + std::to_string(k) + ": " + ops[k - 1].Text());
    const RestoreRun run(Cleared(copy), copy,
                         [k](FakeSystem& s) { s.signal_at = k; });
    const FakeSystem& s = run.system;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(s.ended_by_termination);
    EXPECT_EQ(s.open_handles, 0);
    // The clean run's output up to a line's end, with no closing lines.
    EXPECT_TRUE(clean.system.output.starts_with(s.output));
    EXPECT_TRUE(s.output.ends_with("\r\n"));
    EXPECT_EQ(s.output.find("Found "), std::string::npos);
    EXPECT_EQ(s.output.find("No Aliases"), std::string::npos);
    EXPECT_EQ(s.output.find("ERROR"), std::string::npos);
    // The clean run's first writes; at most the one in progress after the
    // signal; each listed.
    ASSERT_LE(s.writes.size(), clean.system.writes.size());
    size_t after_signal = 0;
    std::vector<std::string> names;
    for (size_t i = 0; i < s.writes.size(); ++i) {
      EXPECT_EQ(s.writes[i].offset, clean.system.writes[i].offset);
      after_signal += s.writes[i].step > k;
      names.push_back("USER " + std::to_string(s.writes[i].offset / kRecord));
    }
    EXPECT_LE(after_signal, 1u);
    EXPECT_EQ(NamesListedAs(s.output, {"restored."}), names);
    if (!s.writes.empty()) {
      EXPECT_GT(StepOf(s.log, OpKind::kSync, "USER.BBS"), s.writes.back().step);
    }
  }
}

TEST(RestoreSweep, AReadOfTheCopyThatWaitsEndsByTheSignal) {
  const RestoreRun clean(SweepUserFile(), SweepCopy());
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    const int64_t at = StepOf(clean.system.log, OpKind::kRead, kCopy, nth);
    ASSERT_GT(at, 0);
    const RestoreRun run(SweepUserFile(), SweepCopy(), [at](FakeSystem& s) {
      s.WaitAt(at);
      s.signal_at_ns = 5'000'000'000;
    });
    const FakeSystem& s = run.system;
    EXPECT_TRUE(s.ended_by_termination);
    EXPECT_EQ(s.open_handles, 0);
    EXPECT_TRUE(clean.system.output.starts_with(s.output));
    EXPECT_EQ(s.output.find("ERROR"), std::string::npos);
    EXPECT_EQ(s.output.find("Found "), std::string::npos);
    EXPECT_EQ(s.writes.empty(), nth == 1);
    if (!s.writes.empty()) {
      EXPECT_GT(StepOf(s.log, OpKind::kSync, "USER.BBS"), s.writes.back().step);
    }
  }
}

}  // namespace
}  // namespace nicktool
