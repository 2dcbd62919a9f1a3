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
#include "scan/field_io.h"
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

// The record the end of the walk's first block falls in (its usual block:
// a record starts there only where the block is a whole number of records).
constexpr int kBoundaryRecord =
    static_cast<int>(BlockFieldIo::kDefaultBlock / 180);

// Just over one of the walk's blocks of records, edited near the start, in
// the record the first block ends in and in the last, so that the walk reads
// the file in more than one block and a read comes between two edits; the sweep
// checks that it does. With 256 KiB blocks, the record at index 1456 starts
// in the first block and has its alias in the second.
std::string MakeUserFile() {
  return PatternedUserFile(
      {.count = kBoundaryRecord + 3,
       .replaced = {{0, {"SYSOP", "SYSOP"}},
                    {1, {"JOHN DOE", "JD"}},
                    {2, {"MARY SMITH", "\x14OLD"}},
                    {kBoundaryRecord, {"ALICE COOPER", "ALICE COOPER"}},
                    {kBoundaryRecord + 2, {"EVE BLACK", "EVE"}}}});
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
  std::vector<Op> log;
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
  outcome.log = system.log;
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
  return IsCannotUseMessage(tail, kTrapPath);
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
      k > 0 && Matches(run.log[k - 1], OpKind::kWrite, kUserFile);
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
  const std::vector<Op>& log = run.log;
  for (const Op& rename : log) {
    // A rename that failed (the one chosen) made nothing to sync.
    if (!Matches(rename, OpKind::kRename, ".nicktool-USER.BAK.tmp") ||
        rename.step == k) {
      continue;
    }
    const auto synced = std::find_if(
        log.begin(), log.begin() + (rename.step - 1), [&](const Op& op) {
          return op.kind == OpKind::kSync && op.name == rename.name;
        });
    EXPECT_NE(synced, log.begin() + (rename.step - 1)) << rename.Text();
    EXPECT_GT(LastStepOf(log, OpKind::kDirSync), rename.step) << rename.Text();
  }
  if (!earlier.empty()) {
    // After its last write, before it is closed (a close after a failure
    // is the handle's own, at the end).
    const int64_t last_write = run.writes.back().step;
    const auto user_file = [&](OpKind kind) {
      const auto found =
          std::find_if(log.begin() + last_write, log.end(), [&](const Op& op) {
            return op.kind == kind && op.name == kUserFile;
          });
      return found == log.end() ? int64_t{0} : found->step;
    };
    const int64_t sync = user_file(OpKind::kSync);
    EXPECT_GT(sync, 0);
    const int64_t close = user_file(OpKind::kClose);
    EXPECT_TRUE(close == 0 || close > sync) << close;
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
  if (!clean.writes.empty()) {
    bool read_between_edits = false;
    for (int n = 1; const int64_t read = WalkReadStep(clean.log, kUserFile, n);
         ++n) {
      read_between_edits |=
          read > clean.writes.front().step && read < clean.writes.back().step;
    }
    EXPECT_TRUE(read_between_edits) << "the fixture must be read in pieces";
  }

  const auto total = static_cast<int64_t>(clean.log.size());
  // Every step of the lookup, the lock, the copy and the walk is swept.
  for (const OpKind kind : {OpKind::kStart, OpKind::kNames, OpKind::kEntry,
                            OpKind::kAsFile, OpKind::kRead, OpKind::kClose}) {
    EXPECT_GT(CountOf(clean.log, kind), 0) << static_cast<int>(kind);
  }
  // Among them, for an option that writes, each listed record's head, read
  // again before its line.
  EXPECT_EQ(std::any_of(clean.log.begin(), clean.log.end(), IsHeadRead),
            code != "-L" && code != "-LS");
  if (backs_up) {
    for (const OpKind kind :
         {OpKind::kLock, OpKind::kInfo, OpKind::kCreate, OpKind::kMode,
          OpKind::kCopyAcl, OpKind::kRename, OpKind::kDirSync}) {
      EXPECT_GT(CountOf(clean.log, kind), 0) << static_cast<int>(kind);
    }
    EXPECT_GT(CountOf(clean.log, OpKind::kSync, ".nicktool-USER.BAK.tmp"), 0);
    EXPECT_GT(CountOf(clean.log, OpKind::kSync, kUserFile), 0);
  }
  // The operation number of the walk's first read (the copy's come before).
  const int64_t walk_start = WalkReadStep(clean.log, kUserFile);
  ASSERT_GT(walk_start, 0);
  for (int64_t k = 1; k <= total; ++k) {
    const Op& failed = clean.log[k - 1];
    SCOPED_TRACE("fail_at " + std::to_string(k) + ": " + failed.Text());
    // Each operation fails; a write of the user file also writes only
    // part of its bytes and then fails.
    std::vector<bool> short_writes = {false};
    if (Matches(failed, OpKind::kWrite, kUserFile)) {
      short_writes.push_back(true);
    }
    for (const bool short_write : short_writes) {
      SCOPED_TRACE(short_write ? "short write" : "failure");
      const Outcome run =
          short_write
              ? RunWithFault(code, 0, [k](FakeSystem& s) { s.ShortAt(k); })
              : RunWithFault(code, k);
      ASSERT_GE(run.log.size(), static_cast<size_t>(k));
      EXPECT_EQ(run.log[k - 1].Text(), failed.Text());
      ExpectNothingLost(clean, run, k, backs_up);
      // A length that could not be read, or a read of the walk that could
      // not (a block, or a record's head read again before its line), ends
      // the walk: no record is written after it (a run that went on
      // regardless would still end like the clean one).
      if (Matches(failed, OpKind::kSize, kUserFile) ||
          (k > walk_start && Matches(failed, OpKind::kRead, kUserFile))) {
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
      if (Matches(failed, OpKind::kWrite, kUserFile) && alias_writes > 0) {
        EXPECT_GT(LastStepOf(run.log, OpKind::kSync, kUserFile), k);
      }
    }
  }
}

// Where the directory refuses a new file, the copy is written into the
// existing backup file. A failure before that file is emptied is as silent
// as any failed copy; one after it has lost the earlier backup, so the run
// stops with the run-time failure report before the walk.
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
    const int64_t first_write = StepOf(clean.log, OpKind::kWrite, kBackupFile);
    const int64_t sync = LastStepOf(clean.log, OpKind::kSync, kBackupFile);
    ASSERT_GT(first_write, 0);
    ASSERT_GT(sync, first_write);
    ASSERT_GT(StepOf(clean.log, OpKind::kTruncate, kBackupFile), first_write);
    ASSERT_LT(StepOf(clean.log, OpKind::kReserve, kBackupFile), first_write);
    for (size_t k = 1; k <= clean.log.size(); ++k) {
      const Op& failed = clean.log[k - 1];
      SCOPED_TRACE(failed.Text());
      const auto at = static_cast<int64_t>(k);
      const Outcome run = RunWithFault(code, at, refuse_create);
      ExpectNothingLost(clean, run, at, true, /*backup_may_be_cut=*/true);
      if (at >= first_write && at <= sync) {
        // Never a part that could pass for the whole: emptied, and the run
        // stops before the scan.
        EXPECT_EQ(AfterBanner(run.output), kIllegalCall);
        EXPECT_EQ(run.backup, "");
        EXPECT_TRUE(run.user_file == UserFile());
      } else if (at < first_write &&
                 (failed.name == kBackupFile || failed.to == kBackupFile)) {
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
