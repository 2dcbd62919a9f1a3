// SPDX-License-Identifier: MIT
// Fails every file, copy and lock operation of a run in turn, under each
// option code, and checks that nothing is lost: the trap's one message (or,
// for a backup or lock step, a silent carry-on), the writes made before the
// failure kept, none after it, an earlier backup never damaged, the
// keyboard restored. The copy into an existing backup gets its own sweep.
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
  std::vector<FakeSystem::WriteRecord> writes;
  std::vector<std::string> operations;
  bool key_mode_at_finish = false;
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
  system.fail_at = fail_at;
  stage(system);
  Outcome outcome;
  outcome.exit_status = RunProgram(system);
  outcome.output = system.output;
  outcome.user_file = system.files[kUserFile].data;
  outcome.backup = system.files[kBackupFile].data;
  outcome.writes = system.writes;
  outcome.operations = system.operations;
  outcome.key_mode_at_finish = system.key_mode_at_finish;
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

class FaultSweep : public testing::TestWithParam<const char*> {};

TEST_P(FaultSweep, EveryFailedOperationLosesNothing) {
  const std::string code = GetParam();
  const bool backs_up = code == "-C" || code == "-CS" || code == "-LSC";
  const Outcome clean = RunWithFault(code, 0);
  ASSERT_FALSE(clean.writes.empty() && code != "-L" && code != "-LS")
      << "the fixture must give this option something to write";
  ASSERT_EQ(clean.backup, backs_up ? UserFile() : kEarlierBackup);

  const auto total = static_cast<int64_t>(clean.operations.size());
  for (int64_t k = 1; k <= total; ++k) {
    const std::string& failed = clean.operations[k - 1];
    SCOPED_TRACE("fail_at " + std::to_string(k) + ": " + failed);
    const Outcome run = RunWithFault(code, k);

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_FALSE(run.key_mode_at_finish);
    // The run is the clean one up to the failure.
    ASSERT_GE(run.operations.size(), static_cast<size_t>(k));
    EXPECT_EQ(run.operations[k - 1], failed);

    if (failed.starts_with("lock ")) {
      // A lock that cannot be taken is no reason to stop: the run goes on
      // without it, as it would where the system has no such locks.
      EXPECT_EQ(run.output, clean.output);
      EXPECT_EQ(run.user_file, clean.user_file);
      EXPECT_EQ(run.backup, clean.backup);
      continue;
    }
    if (failed.starts_with("copy-")) {
      // A failed backup is silent: the run goes on as if nothing happened,
      // and the earlier backup is still there.
      EXPECT_EQ(run.output, clean.output);
      EXPECT_EQ(run.user_file, clean.user_file);
      EXPECT_EQ(run.backup, kEarlierBackup);
      continue;
    }

    // The writes made before the failure, exactly, and nothing after it.
    size_t writes_before = 0;
    for (int64_t i = 0; i < k - 1; ++i) {
      if (clean.operations[i].starts_with("write ")) ++writes_before;
    }
    const std::vector<FakeSystem::WriteRecord> expected_writes(
        clean.writes.begin(), clean.writes.begin() + writes_before);
    ASSERT_EQ(run.writes.size(), expected_writes.size());
    for (size_t i = 0; i < expected_writes.size(); ++i) {
      EXPECT_EQ(run.writes[i].offset, expected_writes[i].offset);
      EXPECT_EQ(run.writes[i].bytes, expected_writes[i].bytes);
    }
    EXPECT_EQ(run.user_file, Apply(UserFile(), expected_writes));
    EXPECT_EQ(run.backup, backs_up ? UserFile() : kEarlierBackup);

    // What was printed before the failure is the clean run's output up to
    // there, with no closing line; then the trap's message, once.
    const size_t message = run.output.rfind("ERROR: File ");
    ASSERT_NE(message, std::string::npos) << run.output;
    const std::string before = run.output.substr(0, message);
    EXPECT_TRUE(IsTrapMessage(run.output.substr(message))) << run.output;
    EXPECT_TRUE(clean.output.starts_with(before)) << run.output;
    EXPECT_EQ(before.find("ERROR: File "), std::string::npos);
    EXPECT_EQ(before.find("Found "), std::string::npos) << run.output;
    EXPECT_EQ(before.find("Aliases Found"), std::string::npos) << run.output;
    // Each "cleared." or "swapped." stands for an alias write that is in the
    // file; a failed write shows its line only up to the alias column.
    size_t alias_writes = 0;
    for (const auto& w : run.writes) alias_writes += w.bytes.size() == 20;
    EXPECT_EQ(CountOf(before, "cleared.") + CountOf(before, "swapped."),
              alias_writes);
    // The edits made before a failure in the walk are sent to the disk all
    // the same (a failure of the closing sync or close has had its sync).
    const bool walk_failed =
        !failed.starts_with("sync ") && !failed.starts_with("close ");
    const bool synced_after = std::any_of(
        run.operations.begin() + k, run.operations.end(),
        [](const std::string& op) { return op.starts_with("sync "); });
    EXPECT_EQ(synced_after, walk_failed && alias_writes > 0) << failed;
  }
}

// Where the safe copy cannot replace the backup, the copy is written into
// the existing backup file. A failure before that file is emptied is as
// silent as any failed copy; one after it has lost the earlier backup, so
// the run stops with the run-time failure report before the user file is
// opened.
TEST(InPlaceBackupSweep, AFailureAfterEmptyingTheBackupStopsTheRun) {
  const auto refuse_rename = [](FakeSystem& system) {
    system.replace_refused = true;
  };
  for (const char* code : {"-C", "-CS", "-LSC"}) {
    SCOPED_TRACE(code);
    const Outcome clean = RunWithFault(code, 0, refuse_rename);
    const Outcome usual = RunWithFault(code, 0);
    EXPECT_EQ(clean.backup, UserFile());
    EXPECT_EQ(clean.output, usual.output);
    EXPECT_EQ(clean.user_file, usual.user_file);

    int swept = 0;
    for (size_t k = 1; k <= clean.operations.size(); ++k) {
      const std::string& failed = clean.operations[k - 1];
      if (!failed.starts_with("inplace-")) continue;
      SCOPED_TRACE(failed);
      ++swept;
      const Outcome run =
          RunWithFault(code, static_cast<int64_t>(k), refuse_rename);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_FALSE(run.key_mode_at_finish);
      if (failed.starts_with("inplace-open") ||
          failed.starts_with("inplace-truncate")) {
        EXPECT_EQ(run.output, usual.output);
        EXPECT_EQ(run.backup, kEarlierBackup);
        EXPECT_EQ(run.user_file, usual.user_file);
        continue;
      }
      EXPECT_EQ(AfterBanner(run.output),
                RunFailureReport("Illegal function call", "0A3C:01F2"));
      EXPECT_EQ(run.user_file, UserFile());
      EXPECT_TRUE(run.writes.empty());
      for (const std::string& op : run.operations) {
        EXPECT_FALSE(op.starts_with("open ")) << op;
      }
    }
    EXPECT_EQ(swept, 4);  // open, truncate, write, sync
  }
}

INSTANTIATE_TEST_SUITE_P(AllWorkingCodes, FaultSweep,
                         testing::Values("-L", "-LS", "-C", "-CS", "-LSC",
                                         "-SW"),
                         OptionCodeName());

}  // namespace
}  // namespace nicktool
