// SPDX-License-Identifier: MIT
// Crashes each writing run at every operation it makes of its files and
// directories, and once after its end, under each way the backup can go,
// and checks what the fake's disk (fake_disk.h) may keep there: each power
// cut the sweep tries (crash_cuts.h) and a kill, against what behaviour.md
// promises (crash_checks.h). Then the option runs again on what was left,
// which must leave no copy of the records behind.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/crash_checks.h"
#include "support/crash_cuts.h"
#include "support/crash_stages.h"
#include "support/fake_disk.h"
#include "support/fake_system.h"

// The share of the drawn subsets and joint cuts a build tries, in tenths:
// every one natively, the first tenth in the slower builds.
#ifndef NICKTOOL_CRASH_SEED_TENTHS
#define NICKTOOL_CRASH_SEED_TENTHS 10
#endif

namespace nicktool {
namespace {

using crash_stage::kBackupFile;
using crash_stage::kTemporaryFile;
using crash_stage::kUserFile;
using crash_stage::Stage;

constexpr int kDrawnSubsets = (64 * NICKTOOL_CRASH_SEED_TENTHS + 9) / 10;
constexpr int kJointCuts = 2000 * NICKTOOL_CRASH_SEED_TENTHS / 10;
// Findings past this many in one case are not told one by one.
constexpr int kFindingsTold = 10;

struct Case {
  const char* option;
  const Stage* stage;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.option << " " << c.stage->name;
}

constexpr const char* kWritingOptions[] = {"-C", "-CS", "-LSC", "-SW",
                                           "--restore"};

bool Restores(const Case& c) { return std::string(c.option) == "--restore"; }
bool Clears(const Case& c) {
  return std::string(c.option) == "-C" || std::string(c.option) == "-CS" ||
         std::string(c.option) == "-LSC";
}

struct Outcome {
  StoredFiles files;  // as the run left them
  std::vector<Op> log;
  // As the crash left it, or as a crash after the run would.
  FakeDisk disk;
};

// A run of the case's option on `files` with its stage, crashed at
// `crash_at` (0 for a clean run).
Outcome RunCase(const Case& c, const StoredFiles& files, int64_t crash_at) {
  FakeSystem system;
  system.command_line = std::string(kUserFile) + " " + c.option +
                        (Restores(c) ? std::string(" ") + kBackupFile : "");
  // A keyboard, so -C's window opens; no key comes, and it runs out.
  system.stdin_redirected = false;
  system.files = files;
  c.stage->set(system);
  system.crash_at = crash_at;
  (void)RunProgram(system);
  return {system.files, system.log, system.Crashed()};
}

// The stored files as one text, to tell states apart.
std::string StateKey(const StoredFiles& files) {
  std::string key;
  for (const auto& [name, file] : files) {
    key += name + '\0' + std::to_string(file.id) + ' ' +
           std::to_string(file.mode) + '\0' + file.data + '\0';
  }
  return key;
}

// What the sweep reached, to show it tried what it is for.
struct Reached {
  int edited = 0;
  int half_edited = 0;
  int torn = 0;
  int backup_aside = 0;
  int killed_beside_a_copy = 0;
  int findings = 0;
};

class CrashSweep : public testing::TestWithParam<Case> {};

TEST_P(CrashSweep, EveryCrashLeavesWhatThePowerLossRulesAllow) {
  const Case& c = GetParam();
  const StoredFiles start = crash_stage::FilesBefore(*c.stage, Restores(c));
  const Outcome clean = RunCase(c, start, 0);
  const CleanRun run{c.option, kUserFile,   kBackupFile,
                     start,    clean.files, clean.log};
  const auto total = static_cast<int64_t>(clean.log.size());
  ASSERT_GT(total, 0);
  // The stage lets the run as far as its edits.
  ASSERT_EQ(run.UserDone() != run.UserBefore(),
            c.stage->names_durable || !run.Clears());

  Reached reached;
  std::set<std::string> next_runs;  // the states a next run was made on
  const auto check = [&](const StoredFiles& left, int64_t k,
                         const std::string& cut) {
    const CrashReport report = CheckCrash(run, left, k);
    std::vector<std::string> findings = report.findings;
    reached.edited += report.edited;
    reached.half_edited += report.half_edited;
    reached.torn += report.torn;
    reached.backup_aside += report.backup_aside;
    if (next_runs.insert(StateKey(left)).second) {
      for (const char* option : kWritingOptions) {
        const Case again{option, c.stage};
        const Outcome next = RunCase(again, left, 0);
        const bool backs_up = Clears(again) && c.stage->backs_up;
        const std::string after = std::string("after a run of ") + option;
        for (std::string& found :
             CheckNextRun(run, left, next.files, backs_up)) {
          findings.push_back(after + ", " + found);
        }
        // A power cut once it has ended keeps only what it synced.
        if (!c.stage->names_durable) continue;
        for (std::string& found :
             CheckNextRun(run, left, next.disk.Left({}), backs_up)) {
          findings.push_back(after + " and a power cut, " + found);
        }
      }
    }
    for (const std::string& found : findings) {
      if (++reached.findings > kFindingsTold) continue;
      ADD_FAILURE() << "crash at " << k << " ("
                    << (k <= total ? clean.log[k - 1].Text() : "the end")
                    << "), " << cut << ": " << found;
    }
  };

  std::vector<FakeDisk> disks;
  for (int64_t k = 1; k <= total + 1; ++k) {
    const Outcome crashed = RunCase(c, start, k);
    const FakeDisk& disk = crashed.disk;
    check(disk.Killed(), k, "killed");
    reached.killed_beside_a_copy += disk.Killed().count(kTemporaryFile) != 0 &&
                                    start.count(kTemporaryFile) == 0;
    for (const FakeDisk::Kept& cut : CutsAround(disk, k, kDrawnSubsets)) {
      check(disk.Left(cut), k, CutText(cut));
    }
    disks.push_back(disk);
  }
  for (int seed = 0; seed < kJointCuts; ++seed) {
    const auto k = static_cast<int64_t>(seed % disks.size()) + 1;
    const FakeDisk::Kept cut = DrawnCut(disks[k - 1], seed);
    check(disks[k - 1].Left(cut), k,
          "joint cut " + std::to_string(seed) + ", " + CutText(cut));
  }
  EXPECT_LE(reached.findings, kFindingsTold) << "findings in all";

  // The sweep reaches what it is for: edits on the disk, half-edited
  // records, torn fields where a write crossed a sector, an older backup
  // moved aside, and a kill that leaves a copy for the next run.
  if (run.UserDone() != run.UserBefore()) {
    EXPECT_GT(reached.edited, 0);
  }
  if (run.Swaps()) {
    EXPECT_GT(reached.half_edited, 0);
  }
  if (c.stage->straddles) {
    EXPECT_GT(reached.torn, 0);
  }
  if (StepOf(clean.log, OpKind::kRename, kTemporaryFile) > 0) {
    EXPECT_GT(reached.killed_beside_a_copy, 0);
    if (c.stage->moves_aside) {
      EXPECT_GT(reached.backup_aside, 0);
    }
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const char* option : kWritingOptions) {
    for (const Stage& stage : crash_stage::Stages()) {
      cases.push_back({option, &stage});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWritingOption, CrashSweep,
                         testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* ch = info.param.option; *ch != '\0';
                                ++ch) {
                             if (*ch != '-') name += *ch;
                           }
                           return name + "_" + info.param.stage->name;
                         });

}  // namespace
}  // namespace nicktool
