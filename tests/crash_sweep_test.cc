// SPDX-License-Identifier: MIT
// Crashes a run at every operation it makes of its files and directories,
// under each writing option and each way the backup can go, and checks what
// the disk kept: with only what was synced, with the writes since in order
// (none, half, all, as a journaling file system may keep them), and, for a
// run killed rather than a power cut, with everything. Wherever a cleared
// alias survives, the backup holds the whole file as it was before the run
// (or, where the copy failed silently, what the backup held before); every
// record is as it was, as the run left it or, under -SW, half swapped; and
// the next run leaves no temporary copy behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/user_record.h"
#include "support/fake_files.h"
#include "support/fake_system.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

using Files = std::map<std::string, FakeSystem::FakeFile>;
using Kept = FakeSystem::Kept;

constexpr char kUserFile[] = "USER.BBS";
constexpr char kBackupFile[] = "USER.BAK";
constexpr char kEarlierBackup[] = "an earlier backup";
// The backup's temporary file; every name the program makes beside the
// backup begins as it does.
constexpr char kTemporaryFile[] = ".nicktool-USER.BAK.tmp";
constexpr char kTemporaryPrefix[] = ".nicktool-";
constexpr int64_t kRecord = 180;

// Six records: aliases that match the name (0, 2), others (1, 4), none (3,
// 5), so each option edits some records and leaves others.
const std::string& UserFile() {
  static const std::string data = PatternedUserFile(
      {.count = 6,
       .same_every = 2,
       .replaced = {{1, {"JOHN DOE", "JD"}}, {4, {"MARY SMITH", "MARY"}}}});
  return data;
}

// How the backup goes in a case, set on the stage of every run of it.
struct Stage {
  const char* name;
  std::function<void(FakeSystem&)> set;
  // Whether a run that edits has made a backup first.
  bool backs_up = true;
};

const Stage kStages[] = {
    {"Usual", [](FakeSystem&) {}},
    // The directory refuses new files: the copy goes into USER.BAK itself.
    {"InPlace", [](FakeSystem& s) { s.Refuse(OpKind::kCreate); }},
    // ... where the older backup is open to more than the user file, so it
    // gets no copy, silently.
    {"InPlaceWider",
     [](FakeSystem& s) {
       s.Refuse(OpKind::kCreate);
       if (auto it = s.files.find(kBackupFile); it != s.files.end()) {
         it->second.mode = 0644;
       }
     },
     false},
    // The directory's sync fails; the file system's sync stands in.
    {"DirSyncRefused", [](FakeSystem& s) { s.Refuse(OpKind::kDirSync); }},
    // Both fail: the new backup's name may not be on the disk.
    {"NoSyncOfTheName",
     [](FakeSystem& s) {
       s.Refuse(OpKind::kDirSync);
       s.Refuse(OpKind::kSyncFs);
     }},
};

struct Case {
  const char* code;
  const Stage* stage;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.code << " " << c.stage->name;
}

constexpr Kept kEveryKept[] = {Kept::kSynced, Kept::kHalfUnsynced,
                               Kept::kAllUnsynced, Kept::kEverything};
constexpr const char* kKeptNames[] = {"only what was synced",
                                      "half the writes since",
                                      "all the writes since", "killed"};

struct Outcome {
  Files files;  // as the run left them
  std::vector<Op> log;
  // What the crash left, in the order of kEveryKept.
  std::vector<Files> left;
};

// A run of the case's option on `files` with its stage, crashed at
// `crash_at` (0 for a clean run).
Outcome RunCase(const Case& c, const Files& files, int64_t crash_at) {
  FakeSystem system;
  system.command_line = std::string(kUserFile) + " " + c.code;
  // A keyboard, so -C's window opens; no key comes, and it runs out.
  system.stdin_redirected = false;
  system.files = files;
  c.stage->set(system);
  system.crash_at = crash_at;
  (void)RunProgram(system);
  Outcome outcome{system.files, system.log, {}};
  if (crash_at > 0) {
    for (const Kept kept : kEveryKept) {
      outcome.left.push_back(system.CrashedFiles(kept));
    }
  }
  return outcome;
}

Files StartingFiles() {
  FakeSystem stage;
  stage.AddFile(kUserFile, UserFile());
  stage.AddFile(kBackupFile, kEarlierBackup);
  return stage.files;
}

// `from` with the bytes of `width` at `offset` taken from `to`.
std::string Mixed(const std::string& from, const std::string& to,
                  int64_t offset, int64_t width) {
  std::string mixed = from;
  mixed.replace(offset, width, to, offset, width);
  return mixed;
}

// What a crash left of the edits.
struct KeptEdits {
  bool edited = false;        // some record is not as it was
  bool half_swapped = false;  // some record has one of its two writes
};

// Checks what a crash left, `left`, against the clean run's user file
// `done` and backup `clean_backup`.
KeptEdits ExpectAdmitted(const Case& c, const Files& left,
                         const std::string& done,
                         const std::string& clean_backup) {
  const std::string& before = UserFile();
  const auto user = left.find(kUserFile);
  EXPECT_NE(user, left.end());
  KeptEdits kept_edits;
  if (user == left.end()) return kept_edits;
  const std::string& now = user->second.data;
  EXPECT_EQ(now.size(), before.size());
  if (now.size() != before.size()) return kept_edits;
  const bool swaps = std::string(c.code) == "-SW";
  for (int64_t at = 0; at < static_cast<int64_t>(now.size()); at += kRecord) {
    const std::string old = before.substr(at, kRecord);
    const std::string edit = done.substr(at, kRecord);
    const std::string record = now.substr(at, kRecord);
    kept_edits.edited = kept_edits.edited || record != old;
    // Each write is kept whole: a record is as it was or as the run left
    // it; one swapped may have lost its name's or its alias's write.
    const bool whole = record == old || record == edit;
    const bool half =
        swaps && (record == Mixed(old, edit, kNameOffset, kNameWriteWidth) ||
                  record == Mixed(old, edit, kAliasOffset, kAliasWriteWidth));
    EXPECT_TRUE(whole || half) << "record " << at / kRecord;
    kept_edits.half_swapped = kept_edits.half_swapped || (half && !whole);
  }
  if (kept_edits.edited && !swaps) {
    const auto backup = left.find(kBackupFile);
    EXPECT_NE(backup, left.end());
    if (backup != left.end()) {
      const std::string& kept = backup->second.data;
      // A copy that failed silently in the clean run leaves the older one.
      const bool silent = clean_backup == kEarlierBackup;
      EXPECT_TRUE(kept == before || (silent && kept == kEarlierBackup))
          << "USER.BAK holds " << kept.size() << " bytes beside an edit";
    }
  }
  return kept_edits;
}

bool HasTemporary(const Files& files) {
  for (const auto& [name, file] : files) {
    if (name.starts_with(kTemporaryPrefix)) return true;
  }
  return false;
}

// The fake's disk itself: what each kind of sync puts on it, and what a
// crash keeps of the rest. A backup made the way the program makes it (a
// new file written, synced and renamed over the old one), with some of its
// syncs left out.
struct DiskCase {
  const char* name;
  bool sync_file;
  bool sync_directory;
  bool sync_file_system;
  // What USER.BAK holds after a crash keeping only what was synced, the
  // first of the two writes since, and both.
  std::string synced;
  std::string half;
  std::string all;
};

TEST(FakeDisk, KeepsWhatWasSyncedAndInOrderWritesSince) {
  const DiskCase cases[] = {
      {"no sync", false, false, false, "old", "old", "old"},
      {"only the file", true, false, false, "old", "old", "old"},
      {"only the name", false, true, false, "", "a", "ab"},
      {"the file and the name", true, true, false, "ab", "ab", "ab"},
      {"the file system", false, false, true, "ab", "ab", "ab"},
  };
  for (const DiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    system.AddFile(kBackupFile, "old");
    const std::unique_ptr<Directory> directory = MakeFakeDirectory(system, "");
    Result<std::unique_ptr<File>> temp = directory->CreateNew(kTemporaryFile);
    ASSERT_TRUE(temp.ok());
    ASSERT_TRUE((*temp)->WriteAt(0, "a", 1));
    ASSERT_TRUE((*temp)->WriteAt(1, "b", 1));
    EXPECT_TRUE(!c.sync_file || (*temp)->Sync());
    ASSERT_TRUE(directory->Rename(kTemporaryFile, kBackupFile));
    EXPECT_TRUE(!c.sync_directory || directory->Sync());
    EXPECT_TRUE(!c.sync_file_system || (*temp)->SyncFileSystem());
    const std::pair<Kept, std::string> expected[] = {
        {Kept::kSynced, c.synced},
        {Kept::kHalfUnsynced, c.half},
        {Kept::kAllUnsynced, c.all},
        {Kept::kEverything, "ab"}};
    for (const auto& [kept, backup] : expected) {
      const Files left = system.CrashedFiles(kept);
      EXPECT_EQ(left.at(kBackupFile).data, backup) << static_cast<int>(kept);
      // A name never synced is not there; the new file's was replaced.
      EXPECT_FALSE(HasTemporary(left));
    }
  }
}

// A crash stops the run at its operation: that one and every later one
// fail, and what is kept is what the disk held then.
TEST(FakeDisk, ACrashFailsItsOperationAndEveryLaterOne) {
  FakeSystem system;
  system.AddFile(kUserFile, "abc");
  std::unique_ptr<File> file = system.Open(kUserFile, OpenMode::kReadWrite);
  system.crash_at = 3;
  ASSERT_TRUE(file->WriteAt(0, "X", 1));  // operation 2
  const Status crashed = file->WriteAt(1, "Y", 1);
  ASSERT_FALSE(crashed.ok());
  EXPECT_EQ(crashed.error().offset, 1);  // nothing of it was put
  EXPECT_FALSE(file->Sync());
  EXPECT_EQ(system.CrashedFiles(Kept::kSynced).at(kUserFile).data, "abc");
  EXPECT_EQ(system.CrashedFiles(Kept::kAllUnsynced).at(kUserFile).data, "Xbc");
}

class CrashSweep : public testing::TestWithParam<Case> {};

TEST_P(CrashSweep, EveryCrashLeavesWhatTheBackupCovers) {
  const Case& c = GetParam();
  const Files start = StartingFiles();
  const Outcome clean = RunCase(c, start, 0);
  const std::string done = clean.files.at(kUserFile).data;
  const std::string clean_backup =
      clean.files.count(kBackupFile) ? clean.files.at(kBackupFile).data : "";
  const auto total = static_cast<int64_t>(clean.log.size());
  ASSERT_GT(total, 0);

  int edits_kept = 0;
  int half_swaps_kept = 0;
  int temporaries_killed = 0;
  for (int64_t k = 1; k <= total; ++k) {
    SCOPED_TRACE("crash at " + std::to_string(k) + ": " +
                 clean.log[k - 1].Text());
    const Outcome crashed = RunCase(c, start, k);
    for (size_t i = 0; i < crashed.left.size(); ++i) {
      SCOPED_TRACE(kKeptNames[i]);
      const Files& left = crashed.left[i];
      const KeptEdits kept = ExpectAdmitted(c, left, done, clean_backup);
      edits_kept += kept.edited;
      half_swaps_kept += kept.half_swapped;
      if (kEveryKept[i] == Kept::kEverything) {
        temporaries_killed += HasTemporary(left);
      }
      // The next run, a clean one, takes away any copy left half made, and
      // backs up what it found before it edits.
      const Outcome next = RunCase(c, left, 0);
      EXPECT_FALSE(HasTemporary(next.files));
      const std::string& found = left.at(kUserFile).data;
      if (next.files.at(kUserFile).data != found && c.stage->backs_up &&
          std::string(c.code) != "-SW") {
        EXPECT_TRUE(next.files.at(kBackupFile).data == found);
      }
    }
  }
  // The sweep reaches the edits, and a kill in the copy leaves a temporary
  // copy for the next run to take away.
  if (done != UserFile()) {
    EXPECT_GT(edits_kept, 0);
  }
  if (std::string(c.code) == "-SW") {
    EXPECT_GT(half_swaps_kept, 0);
  }
  if (StepOf(clean.log, OpKind::kRename, kTemporaryFile) > 0) {
    EXPECT_GT(temporaries_killed, 0);
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const char* code : {"-C", "-CS", "-LSC"}) {
    for (const Stage& stage : kStages) cases.push_back({code, &stage});
  }
  cases.push_back({"-SW", &kStages[0]});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllWritingCodes, CrashSweep,
                         testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* ch = info.param.code; *ch != '\0';
                                ++ch) {
                             if (*ch != '-') name += *ch;
                           }
                           return name + "_" + info.param.stage->name;
                         });

}  // namespace
}  // namespace nicktool
