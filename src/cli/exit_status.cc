// SPDX-License-Identifier: MIT
// The exit status table, in the order its rows are tried.
#include "cli/exit_status.h"

#include <array>
#include <utility>

namespace nicktool {

namespace {

// Each row: the fact, and the status it gives when it is the first that
// holds.
constexpr std::array<std::pair<bool RunFacts::*, ExitStatus>, 8> kRows = {{
    {&RunFacts::failed_after_write, ExitStatus::kFailedWriting},
    {&RunFacts::run_failure_report, ExitStatus::kRunFailure},
    {&RunFacts::not_found, ExitStatus::kNotFound},
    {&RunFacts::in_use, ExitStatus::kInUse},
    {&RunFacts::not_understood, ExitStatus::kNotUnderstood},
    {&RunFacts::check_findings, ExitStatus::kFindings},
    {&RunFacts::cleared_without_fresh_backup, ExitStatus::kNoFreshBackup},
    {&RunFacts::called_off, ExitStatus::kCalledOff},
}};

}  // namespace

ExitStatus ExitStatusFor(const RunFacts& facts) {
  for (const auto& [fact, status] : kRows) {
    if (facts.*fact) return status;
  }
  return ExitStatus::kDone;
}

}  // namespace nicktool
