// SPDX-License-Identifier: MIT
// Fails every operation a run makes of its files and directories in turn
// (the lookup, the open, the lock, each step of the backup, every read and
// write of the walk, the closing sync), under each option code, and checks
// that nothing is lost: the user file holds exactly the clean run's writes
// up to the failure and none after it, an earlier backup is either kept
// whole or replaced by a whole copy, no copy of the user file is left under
// another name, the output is the clean run's up to where it stops and
// then the one failure message at most, and the keyboard is restored. The
// copy into an existing backup gets its own sweep.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr char kUserFile[] = "USER.BBS";
constexpr char kBackupFile[] = "USER.BAK";
constexpr char kEarlierBackup[] = "an earlier backup, not to be harmed";
constexpr char kTrapPath[] = "USER.BBS";
constexpr char kIllegalCall[] =
    "\r\nIllegal function call in line No line number in module NICKTOOL at "
    "address 0A3C:01F2\r\n";

// Enough records that the walk needs a second block read (blocks are 256 KiB
// long); the record at index 1456 starts in the first block and has its
// alias in the second, so a failure of that read comes between two edits.
std::string MakeUserFile() {
  return PatternedUserFile(
      {.count = 1459,
       .replaced = {{0, {"SYSOP", "SYSOP"}},
                    {1, {"JOHN DOE", "JD"}},
                    {2, {"MARY SMITH", "\x14OLD"}},
                    {1456, {"ALICE COOPER", "ALICE COOPER"}},
                    {1458, {"EVE BLACK", "EVE"}}}});
}

const std::string& UserFile() {
  static const std::string data = MakeUserFile();
  return data;
}

struct Outcome {
  std::string output;
  std::string user_file;
  std::string backup;
  std::vector<FakeSystem::WriteRecord> writes;  // to the user file
  std::vector<std::string> operations;
  std::vector<std::string> left;  // files beside the two, with their data
  bool key_mode_at_finish = false;
  int open_handles = 0;
  int exit_status = -1;
};

Outcome RunWithFault(
    const std::string& code, int64_t fail_at,
    const std::function<void(FakeSystem&)>& stage = [](FakeSystem&) {}) {
  FakeSystem system;
  system.command_line = std::string(kUserFile) + " " + code;
  // A terminal keyboard, so "-C" switches it to single keys for its window;
  // no key comes, and the clock runs the window out.
  system.stdin_redirected = false;
  system.AddFile(kUserFile, UserFile());
  system.AddFile(kBackupFile, kEarlierBackup);
  if (fail_at > 0) system.FailAt(fail_at);
  stage(system);
  Outcome outcome;
  outcome.exit_status = RunProgram(system);
  outcome.output = system.output;
  outcome.user_file = system.files[kUserFile].data;
  outcome.backup = system.files[kBackupFile].data;
  for (const auto& w : system.writes) {
    if (w.file == kUserFile) outcome.writes.push_back(w);
  }
  outcome.operations = system.operations;
  for (const std::string& name : system.OtherFiles({kUserFile, kBackupFile})) {
    outcome.left.push_back(name + ": " + system.files[name].data);
  }
  outcome.key_mode_at_finish = system.key_mode_at_finish;
  outcome.open_handles = system.open_handles;
  return outcome;
}

std::string Apply(std::string data,
                  const std::vector<FakeSystem::WriteRecord>& writes) {
  for (const auto& w : writes) {
    if (data.size() < w.offset + w.bytes.size()) {
      data.resize(w.offset + w.bytes.size(), '\0');
    }
    data.replace(w.offset, w.bytes.size(), w.bytes);
  }
  return data;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

// True when `tail` is the trap's message: its three items on one line, or
// broken before the path or after it by the fit rule, then an empty line.
bool IsTrapMessage(const std::string& tail) {
  for (const char* before : {"", "\r\n"}) {
    for (const char* after : {"", "\r\n"}) {
      if (tail == NotFoundMessage(kTrapPath, before, after)) return true;
    }
  }
  return false;
}

// The checks every run failed at operation `k` must pass, whatever failed.
void ExpectNothingLost(const Outcome& clean, const Outcome& run, int64_t k,
                       bool backs_up, bool backup_may_be_cut = false) {
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_FALSE(run.key_mode_at_finish);
  EXPECT_EQ(run.open_handles, 0);
  // No copy of the user file lies anywhere but in the backup.
  for (const std::string& left : run.left) {
    EXPECT_EQ(left.substr(left.find(": ")), ": ") << left;
  }
  if (backup_may_be_cut && AfterBanner(run.output) == kIllegalCall) {
    // The copy into the earlier backup failed after emptying it, and the
    // run stopped: what is there is the start of the user file.
    EXPECT_TRUE(UserFile().starts_with(run.backup));
  } else if (run.backup != kEarlierBackup) {
    EXPECT_TRUE(backs_up);
    EXPECT_TRUE(run.backup == UserFile()) << run.backup.size() << " bytes";
  }
  // The user file's writes are the clean run's first ones, in order; after
  // a failed write come only the old bytes of the record that was being
  // edited, written back.
  const bool write_failed =
      k > 0 && run.operations[k - 1].starts_with("write USER.BBS");
  std::vector<FakeSystem::WriteRecord> earlier;
  for (const auto& w : run.writes) {
    if (!write_failed || w.step < k) {
      earlier.push_back(w);
    } else if (w.step > k) {
      EXPECT_EQ(w.bytes, UserFile().substr(w.offset, w.bytes.size()))
          << "written back at " << w.offset;
    }
  }
  ASSERT_LE(earlier.size(), clean.writes.size());
  for (size_t i = 0; i < earlier.size(); ++i) {
    EXPECT_EQ(earlier[i].offset, clean.writes[i].offset);
    EXPECT_EQ(earlier[i].bytes, clean.writes[i].bytes);
  }
  EXPECT_TRUE(run.user_file == Apply(UserFile(), run.writes));
  // Every record is whole: as it was, or as the clean run left it.
  ASSERT_EQ(run.user_file.size(), UserFile().size());
  for (size_t at = 0; at < run.user_file.size(); at += 180) {
    const std::string record = run.user_file.substr(at, 180);
    EXPECT_TRUE(record == UserFile().substr(at, 180) ||
                record == clean.user_file.substr(at, 180))
        << "record at " << at;
  }
  size_t alias_writes = 0;
  for (const auto& w : earlier) alias_writes += w.bytes.size() == 20;

  // What was made durable was made so in order: a copy renamed into place
  // was synced before, and its directory after; a user file written to is
  // synced before its last close.
  const std::vector<std::string>& ops = run.operations;
  for (size_t i = 0; i < ops.size(); ++i) {
    // A rename that failed (the one chosen) made nothing to sync.
    if (!ops[i].starts_with("rename .nicktool-backup-") ||
        static_cast<int64_t>(i) + 1 == k) {
      continue;
    }
    const std::string temp = ops[i].substr(7, ops[i].find(' ', 7) - 7);
    EXPECT_NE(std::find(ops.begin(), ops.begin() + i, "sync " + temp),
              ops.begin() + i)
        << ops[i];
    EXPECT_TRUE(std::any_of(ops.begin() + i, ops.end(), [](const auto& op) {
      return op.starts_with("dirsync ");
    })) << ops[i];
  }
  if (!earlier.empty()) {
    // After its last write, before it is closed (a close after a failure
    // is the handle's own, at the end).
    const auto last_write = static_cast<size_t>(run.writes.back().step);
    const auto sync = std::find(ops.begin() + last_write, ops.end(),
                                std::string("sync USER.BBS"));
    EXPECT_NE(sync, ops.end());
    EXPECT_EQ(std::find(ops.begin() + last_write, sync,
                        std::string("close USER.BBS")),
              sync);
  }

  // The output: the clean run's whole, or its start then the trap's
  // message, or the run-time report after the banner.
  if (run.output == clean.output) return;
  const size_t message = run.output.rfind("ERROR: File ");
  if (message == std::string::npos) {
    EXPECT_EQ(AfterBanner(run.output), kIllegalCall) << run.output;
    EXPECT_TRUE(run.writes.empty());
    return;
  }
  const std::string before = run.output.substr(0, message);
  EXPECT_TRUE(IsTrapMessage(run.output.substr(message))) << run.output;
  EXPECT_TRUE(clean.output.starts_with(before)) << run.output;
  EXPECT_EQ(before.find("ERROR: File "), std::string::npos);
  EXPECT_EQ(before.find("Found "), std::string::npos) << run.output;
  // Each "cleared." or "swapped." stands for an alias write that is in the
  // file.
  EXPECT_EQ(CountOf(before, "cleared.") + CountOf(before, "swapped."),
            alias_writes);
}

class FaultSweep : public testing::TestWithParam<const char*> {};

TEST_P(FaultSweep, EveryFailedOperationLosesNothing) {
  const std::string code = GetParam();
  const bool backs_up = code == "-C" || code == "-CS" || code == "-LSC";
  const Outcome clean = RunWithFault(code, 0);
  ASSERT_FALSE(clean.writes.empty() && code != "-L" && code != "-LS")
      << "the fixture must give this option something to write";
  ASSERT_EQ(clean.backup, backs_up ? UserFile() : kEarlierBackup);
  ASSERT_TRUE(clean.left.empty());

  const auto total = static_cast<int64_t>(clean.operations.size());
  // Every step of the lookup, the lock, the copy and the walk is swept.
  for (const char* kind :
       {"start ", "names ", "entry ", "asfile ", "read ", "close "}) {
    EXPECT_TRUE(std::any_of(
        clean.operations.begin(), clean.operations.end(),
        [&](const std::string& op) { return op.starts_with(kind); }))
        << kind;
  }
  if (backs_up) {
    for (const char* kind :
         {"lock ", "info ", "create ", "mode ", "acl ", "rename ", "dirsync ",
          "sync .nicktool-backup-", "sync USER.BBS"}) {
      EXPECT_TRUE(std::any_of(
          clean.operations.begin(), clean.operations.end(),
          [&](const std::string& op) { return op.starts_with(kind); }))
          << kind;
    }
  }
  // The operation number of the walk's first read (the copy's come before).
  const auto first_walk_read =
      std::find_if(clean.operations.begin(), clean.operations.end(),
                   [](const std::string& op) {
                     return op.starts_with("read USER.BBS 0 262144");
                   });
  const auto walk_start =
      static_cast<int64_t>(first_walk_read - clean.operations.begin()) + 1;
  for (int64_t k = 1; k <= total; ++k) {
    const std::string& failed = clean.operations[k - 1];
    SCOPED_TRACE("fail_at " + std::to_string(k) + ": " + failed);
    // Each operation fails; a write of the user file also writes only
    // part of its bytes and then fails.
    std::vector<bool> short_writes = {false};
    if (failed.starts_with("write USER.BBS")) short_writes.push_back(true);
    for (const bool short_write : short_writes) {
      SCOPED_TRACE(short_write ? "short write" : "failure");
      const Outcome run =
          short_write
              ? RunWithFault(code, 0, [k](FakeSystem& s) { s.ShortAt(k); })
              : RunWithFault(code, k);
      ASSERT_GE(run.operations.size(), static_cast<size_t>(k));
      EXPECT_EQ(run.operations[k - 1], failed);
      ExpectNothingLost(clean, run, k, backs_up);
      // A length that could not be read, or a block of the walk that could
      // not, ends the walk: no record is written after it (a run that went
      // on regardless would still end like the clean one).
      if (failed.starts_with("size USER.BBS") ||
          (k > walk_start && failed.starts_with("read USER.BBS"))) {
        for (const auto& w : run.writes) {
          EXPECT_LT(w.step, k) << "written at " << w.offset << " after it";
        }
        EXPECT_NE(run.output.rfind("ERROR: File "), std::string::npos);
      }
      // The edits made before a failure in the walk are sent to the disk
      // all the same.
      size_t alias_writes = 0;
      for (const auto& w : run.writes) {
        alias_writes += w.step < k && w.bytes.size() == 20;
      }
      if (failed.starts_with("write USER.BBS") && alias_writes > 0) {
        EXPECT_TRUE(std::any_of(
            run.operations.begin() + k, run.operations.end(),
            [](const std::string& op) { return op == "sync USER.BBS"; }));
      }
    }
  }
}

// The durable order of a clean run: the copy synced before its rename,
// the directory synced after it, and the user file synced before it is
// closed.
TEST_P(FaultSweep, CleanRunSyncsInOrder) {
  const std::string code = GetParam();
  const Outcome clean = RunWithFault(code, 0);
  const auto at = [&](const std::string& prefix) {
    for (size_t i = 0; i < clean.operations.size(); ++i) {
      if (clean.operations[i].starts_with(prefix)) return int64_t(i);
    }
    return int64_t{-1};
  };
  if (code == "-C" || code == "-CS" || code == "-LSC") {
    EXPECT_LT(at("write .nicktool-backup-"), at("sync .nicktool-backup-"));
    EXPECT_LT(at("sync .nicktool-backup-"), at("rename .nicktool-backup-"));
    EXPECT_LT(at("rename .nicktool-backup-"), at("dirsync"));
    EXPECT_LT(at("dirsync"), at("read USER.BBS 0 262144"));
  }
  if (!clean.writes.empty()) {
    EXPECT_LT(at("write USER.BBS"), at("sync USER.BBS"));
    EXPECT_LT(at("sync USER.BBS"), at("close USER.BBS"));
  }
}

// Where the directory refuses a new file, the copy is written into the
// existing backup file. A failure before that file is emptied is as silent
// as any failed copy; one after it has lost the earlier backup, so the run
// stops with the run-time failure report before the walk.
// The 1-based number of the first of `operations` that starts with
// `prefix`; 0 for none.
TEST(InPlaceBackupSweep, AFailureAfterTheFirstWriteEmptiesTheBackup) {
  const auto refuse_create = [](FakeSystem& system) {
    system.Refuse(OpKind::kCreate);
  };
  for (const char* code : {"-C", "-CS", "-LSC"}) {
    SCOPED_TRACE(code);
    const Outcome clean = RunWithFault(code, 0, refuse_create);
    const Outcome usual = RunWithFault(code, 0);
    EXPECT_TRUE(clean.backup == UserFile());
    EXPECT_EQ(clean.output, usual.output);
    EXPECT_TRUE(clean.user_file == usual.user_file);

    // The copy changes the older backup from its first write to the sync
    // after its length is set; before that only its space is set aside.
    int64_t first_write = -1;
    int64_t sync = -1;
    for (size_t k = 1; k <= clean.operations.size(); ++k) {
      const std::string& op = clean.operations[k - 1];
      if (first_write < 0 && op.starts_with("write USER.BAK")) {
        first_write = static_cast<int64_t>(k);
      }
      if (op == "sync USER.BAK") sync = static_cast<int64_t>(k);
    }
    ASSERT_GT(first_write, 0);
    ASSERT_GT(sync, first_write);
    ASSERT_GT(StepOf(clean.operations, "truncate USER.BAK"), first_write);
    ASSERT_LT(StepOf(clean.operations, "reserve USER.BAK"), first_write);
    for (size_t k = 1; k <= clean.operations.size(); ++k) {
      const std::string& failed = clean.operations[k - 1];
      SCOPED_TRACE(failed);
      const auto at = static_cast<int64_t>(k);
      const Outcome run = RunWithFault(code, at, refuse_create);
      ExpectNothingLost(clean, run, at, true, /*backup_may_be_cut=*/true);
      if (at >= first_write && at <= sync) {
        // Never a part that could pass for the whole: emptied, and the run
        // stops before the scan.
        EXPECT_EQ(AfterBanner(run.output), kIllegalCall);
        EXPECT_EQ(run.backup, "");
        EXPECT_TRUE(run.user_file == UserFile());
      } else if (at < first_write && failed.ends_with("USER.BAK")) {
        // Before the first write: silently no copy (or, where only a look
        // at the name failed, the copy all the same), and the run goes on
        // with the older backup as it was.
        EXPECT_EQ(run.output, usual.output);
        EXPECT_TRUE(run.backup == kEarlierBackup || run.backup == UserFile());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllWorkingCodes, FaultSweep,
                         testing::Values("-L", "-LS", "-C", "-CS", "-LSC",
                                         "-SW"),
                         OptionCodeName());

}  // namespace
}  // namespace nicktool
