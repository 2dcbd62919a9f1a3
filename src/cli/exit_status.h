// SPDX-License-Identifier: MIT
// The exit status --exit-status gives: what a run met on its way, and the
// one number that says it, the first of the table's rows that applies.
#ifndef NICKTOOL_CLI_EXIT_STATUS_H_
#define NICKTOOL_CLI_EXIT_STATUS_H_

namespace nicktool {

// The numbers, as the manual's EXIT STATUS lists them. A run ended by a
// signal has none of these: it ends by that signal.
enum class ExitStatus : int {
  kDone = 0,           // done as asked; also usage, help and version
  kCalledOff = 1,      // -C called off in the abort window
  kNotUnderstood = 2,  // command line not understood, not implemented
  kInUse = 3,          // another run is editing the file or its backup
  kNotFound = 4,       // user file or copy not found or refused
  kRunFailure = 5,     // a run-time failure report, or memory ran out
                       // before the run could print anything
  kFailedWriting = 6,  // the failure trap after a write was attempted
  kNoFreshBackup = 7,  // done, but a clearing ran without a fresh backup
  kFindings = 8,       // --check found the file not whole
};

// What a run met; each is set by the step that met it.
struct RunFacts {
  // The failure trap ended the walk after a write to the user file had
  // been attempted.
  bool failed_after_write = false;
  // A run-time failure report (Illegal function call, Out of memory).
  bool run_failure_report = false;
  // The user file or the copy was not found, or was refused, and nothing
  // was written.
  bool not_found = false;
  // Another run is editing the user file, or making its backup.
  bool in_use = false;
  // The command line was not understood, asked for an option not
  // implemented, or for the joke.
  bool not_understood = false;
  // --check found the user file not whole.
  bool check_findings = false;
  // A clearing went through without a backup made by this run.
  bool cleared_without_fresh_backup = false;
  // -C was called off in the abort window.
  bool called_off = false;
};

// The status for `facts`: the first that applies in the order failed
// writing, run failure, not found, in use, not understood, findings, no
// fresh backup, called off; kDone when none does.
ExitStatus ExitStatusFor(const RunFacts& facts);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_EXIT_STATUS_H_
