// SPDX-License-Identifier: MIT
// The exit status table's order: a run that met several ends takes the
// first row that applies.
#include "cli/exit_status.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(ExitStatus, NothingMetIsDone) {
  EXPECT_EQ(ExitStatusFor({}), ExitStatus::kDone);
}

TEST(ExitStatus, EachFactAloneGivesItsNumber) {
  const struct {
    bool RunFacts::*fact;
    int status;
  } cases[] = {
      {&RunFacts::called_off, 1},
      {&RunFacts::not_understood, 2},
      {&RunFacts::in_use, 3},
      {&RunFacts::not_found, 4},
      {&RunFacts::run_failure_report, 5},
      {&RunFacts::failed_after_write, 6},
      {&RunFacts::cleared_without_fresh_backup, 7},
      {&RunFacts::check_findings, 8},
  };
  for (const auto& c : cases) {
    RunFacts facts;
    facts.*c.fact = true;
    EXPECT_EQ(static_cast<int>(ExitStatusFor(facts)), c.status);
  }
}

TEST(ExitStatus, TheFirstRowThatAppliesWins) {
  // A clearing whose backup could not be made and whose write then failed
  // is a failed write.
  RunFacts write_and_backup;
  write_and_backup.failed_after_write = true;
  write_and_backup.cleared_without_fresh_backup = true;
  EXPECT_EQ(ExitStatusFor(write_and_backup), ExitStatus::kFailedWriting);
  // Findings come after the command line's answers.
  RunFacts findings_and_not_understood;
  findings_and_not_understood.check_findings = true;
  findings_and_not_understood.not_understood = true;
  EXPECT_EQ(ExitStatusFor(findings_and_not_understood),
            ExitStatus::kNotUnderstood);
}

}  // namespace
}  // namespace nicktool
