// SPDX-License-Identifier: MIT
// The program's steps: banner, dispatch, safeguards, scan, report, each
// noting what it met in the run's record.
#include "cli/run_steps.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "cli/command_line.h"
#include "cli/texts.h"
#include "console/run_failure.h"
#include "files/user_file.h"
#include "guard/abort_window.h"
#include "guard/backup.h"
#include "guard/edit_lock.h"
#include "guard/leftovers.h"
#include "scan/look_report.h"
#include "scan/look_walk.h"
#include "scan/restore.h"
#include "scan/run_scan.h"
#include "scan/scan_report.h"

namespace nicktool {

namespace {

// What a step tells the run: go on to the next step, or end here.
enum class Next { kGoOn, kEnd };

// What the steps after dispatch share: the invocation it found, the user
// file once it has been found, single-key mode while it is held, and the
// record of what they met.
struct RunState {
  const System& system;
  ConsoleWriter& out;
  const Invocation& invocation;
  RunRecord& record;
  std::optional<FoundFile> user_file = std::nullopt;
  // Why no user file was found, where a rule of this program's own refused
  // it: the reason the refusal line gives; empty otherwise.
  std::string refused = {};
  std::optional<KeyModeScope> keys = std::nullopt;
  // What the clean-up left at the backup's temporary name.
  TemporaryNameState temporary = TemporaryNameState::kFree;
  // The backup step ran and made no fresh backup.
  bool backup_missing = false;

  // The user file found, or null when none was.
  FoundFile* FoundUserFile() { return user_file ? &*user_file : nullptr; }
  // What the backup's copy looks at for a pending end.
  KeyWait Wait() const {
    return {system.keyboard, system.clock, system.process};
  }
  // The path as typed, for the --explain lines.
  std::string_view Typed() const { return invocation.user_file.typed; }
};

// A step after dispatch.
using Step = Next (*)(RunState& run);

// Single keys from the first step through the abort window, the backup
// copy included, so that a key typed meanwhile is neither shown nor lost.
Next HoldSingleKeys(RunState& run) {
  run.keys.emplace(run.system.keyboard);
  return Next::kGoOn;
}

// A backup name or copy command that cannot be had is a failure report.
Next CheckBackupName(RunState& run) {
  if (!BackupRefused(run.system.files, run.out, run.invocation)) {
    return Next::kGoOn;
  }
  run.record.facts.run_failure_report = true;
  run.record.report_waits = true;
  run.record.explained.Add(run.Typed(), "no backup name can be made from it");
  return Next::kEnd;
}

// The user file is found once, here, for every option, and worked through
// from then on; a file not found is reported by the scan. The writing
// options find it for editing, under the stricter rule.
Next FindUser(RunState& run) {
  const FileUse use = WritesUserFile(run.invocation.option) ? FileUse::kEditing
                                                            : FileUse::kReading;
  FindResult found =
      FindUserFile(run.system.files, run.invocation.user_file, use);
  run.user_file = std::move(found.file);
  if (found.refusal) {
    run.refused = RefusalText(run.system.files, *found.refusal,
                              PathSeparator(run.Typed()));
    run.record.explained.Add(run.Typed(), "not used: " + run.refused,
                             found.failure);
  } else if (found.failure) {
    run.record.explained.AddFailure(*found.failure);
  }
  return Next::kGoOn;
}

// The run ends where another run is at the user file or its backup.
Next EndInUse(RunState& run, std::string_view path, std::string_view what) {
  run.record.facts.in_use = true;
  run.record.explained.Add(path, what);
  return Next::kEnd;
}

// Another run editing the user file is reported and ends this one.
Next TakeEditLock(RunState& run) {
  if (LockUserFile(run.out, run.invocation.user_file.shown,
                   run.FoundUserFile())) {
    return Next::kGoOn;
  }
  return EndInUse(run, run.Typed(), "another run is editing it");
}

// Copies an earlier run left behind when it was killed are taken away by
// the next writing run, under the lock. A copy another run is making for
// the same backup ends a run that would make one too, with the in-use
// message for the backup; the other writing options leave it and go on.
Next ClearLeftovers(RunState& run) {
  run.temporary = RemoveLeftovers(run.system.files, run.FoundUserFile());
  if (run.temporary == TemporaryNameState::kInUse &&
      run.invocation.option.makes_backup) {
    PrintBackupInUse(run.system.files, run.out, run.invocation.user_file.shown,
                     run.user_file->name);
    return EndInUse(run, run.Typed(), "another run is making its backup");
  }
  return Next::kGoOn;
}

// The backup copy, for the options that clear aliases.
Next BackUpUserFile(RunState& run) {
  const BackupResult made =
      MakeBackup(run.system.files, run.Wait(), run.out, run.invocation,
                 run.FoundUserFile(), run.temporary);
  run.backup_missing = !made.fresh;
  RunRecord& record = run.record;
  if (made.in_use) return EndInUse(run, made.path, "another run is making it");
  if (made.reported) {
    record.facts.run_failure_report = true;
    record.report_waits = true;
  }
  // Where no user file was found, the scan's line says so.
  if (!made.fresh && run.user_file &&
      !run.system.process.TerminationPending()) {
    const std::string_view path = made.path.empty() ? run.Typed() : made.path;
    if (made.failure) {
      record.explained.Add(path, "backup not made", made.failure);
    } else {
      record.explained.Add(path,
                           "backup not made: the name is not one this run "
                           "may replace");
    }
  }
  return made.go_on ? Next::kGoOn : Next::kEnd;
}

// A hang-up or termination signal that came during the steps before ends
// the run here, before the window and the walk.
Next EndIfTerminated(RunState& run) {
  return run.system.process.TerminationPending() ? Next::kEnd : Next::kGoOn;
}

// The clear-all warning: only a window that runs out lets the run go on,
// with the keyboard given back.
Next OpenAbortWindow(RunState& run) {
  const AbortWindowEnd end = RunAbortWindow(
      run.system.keyboard, run.system.clock, run.system.process, run.out);
  run.keys.reset();
  if (end == AbortWindowEnd::kCalledOff) {
    run.record.facts.called_off = true;
    run.record.explained.Add(run.Typed(),
                             "clearing called off in the abort window");
  }
  return end == AbortWindowEnd::kRanOut ? Next::kGoOn : Next::kEnd;
}

// Notes what a walk over the user file came to; true where it ran its
// course and no termination is pending, so the report follows.
template <typename Tally>
bool NoteWalk(RunState& run, const ScanOutcome<Tally>& walk) {
  RunRecord& record = run.record;
  if (!walk.copy_refused.empty()) {
    record.explained.Add(run.invocation.copy.typed,
                         "not used: " + walk.copy_refused, walk.failure);
  } else if (walk.failure) {
    record.explained.AddFailure(*walk.failure);
  } else if (!walk.found.empty()) {
    record.explained.Add(run.Typed(), walk.found);
  }
  if (walk.zero_stop) {
    const ZeroSizeStop& stop = *walk.zero_stop;
    record.explained.Add(
        run.Typed(),
        "the walk stopped at record " + std::to_string(stop.record) +
            " (byte " + std::to_string(stop.offset) +
            "): its size byte is 0; " + std::to_string(stop.unread) +
            " bytes after its size byte were not read");
  }
  if (run.system.process.TerminationPending()) return false;
  if (!walk.tally) {
    (walk.wrote ? record.facts.failed_after_write : record.facts.not_found) =
        true;
    return false;
  }
  if (run.backup_missing) record.facts.cleared_without_fresh_backup = true;
  return true;
}

// The walk over the user file, then its report; the last step.
Next ScanUserFile(RunState& run) {
  const ScanOutcome<ScanTally> scan =
      RunScan(run.system.process, run.system.clock, run.out, run.invocation,
              run.FoundUserFile(), run.refused);
  if (!NoteWalk(run, scan)) return Next::kEnd;
  PrintScanReport(*scan.tally, run.invocation.option, run.out);
  return Next::kGoOn;
}

// The aliases put back from the earlier copy, then the report; the last
// step of --restore, in the scan's place.
Next RestoreFromCopy(RunState& run) {
  const ScanOutcome<RestoreTally> restore =
      RunRestore(run.system.files, run.system.process, run.system.clock,
                 run.out, run.invocation, run.FoundUserFile(), run.refused);
  if (!NoteWalk(run, restore)) return Next::kEnd;
  PrintRestoreReport(*restore.tally, run.out);
  return Next::kGoOn;
}

// The look at the whole file, then its report; the last step of
// --duplicates and --check, in the scan's place.
Next LookAtUserFile(RunState& run) {
  const ScanOutcome<LookTally> look =
      RunLook(run.system.process, run.system.clock, run.out, run.invocation,
              run.FoundUserFile(), run.refused);
  if (!NoteWalk(run, look)) return Next::kEnd;
  const OptionRow& option = run.invocation.option;
  PrintLookReport(*look.tally, option, run.invocation.user_file.shown, run.out);
  if (option.looks == LookReport::kCheck && FindingsOf(look.tally->shape) > 0) {
    run.record.facts.check_findings = true;
  }
  return Next::kGoOn;
}

// The most steps a run can take: one of each below.
constexpr size_t kMostSteps = 9;

// A run's steps, in order.
struct Steps {
  std::array<Step, kMostSteps> list{};
  size_t count = 0;

  // Past kMostSteps, an index out of bounds: no constant (below) is made.
  constexpr void Add(Step step) { list.at(count++) = step; }
  std::span<const Step> All() const { return {list.data(), count}; }
};

// The steps of a run, as the option's row asks for them: the guards each do
// their job when called, and which of them run is decided here alone.
constexpr Steps StepsFor(const OptionRow& row) {
  const bool writes = WritesUserFile(row);
  Steps steps;
  if (row.opens_abort_window) steps.Add(HoldSingleKeys);
  if (row.makes_backup) steps.Add(CheckBackupName);
  steps.Add(FindUser);
  // One editing run at a time, and what a killed one left taken away.
  if (writes) {
    steps.Add(TakeEditLock);
    steps.Add(ClearLeftovers);
  }
  if (row.makes_backup) steps.Add(BackUpUserFile);
  steps.Add(EndIfTerminated);
  if (row.opens_abort_window) steps.Add(OpenAbortWindow);
  steps.Add(row.restores                     ? RestoreFromCopy
            : row.looks != LookReport::kNone ? LookAtUserFile
                                             : ScanUserFile);
  return steps;
}

// Every row's steps fit the list: made at compile time, where a step too
// many fails the build.
constexpr bool AllStepsFit() {
  for (const OptionRow& row : kOptionTable) (void)StepsFor(row);
  for (const OptionRow& row : kLookOptions) (void)StepsFor(row);
  (void)StepsFor(kRestoreOption);
  return true;
}
static_assert(AllStepsFit());

}  // namespace

void RunSteps(const System& system, ConsoleWriter& out, RunRecord& record) {
  const CommandTail tail = MakeCommandTail(system.command_line);
  // The help and version requests are answered alone; every other answer
  // and every run begins with the banner.
  const std::optional<WholeLineAnswer> whole = FindWholeLineAnswer(tail);
  if (whole == WholeLineAnswer::kHelp) {
    PrintHelp(out);
    return;
  }
  if (whole == WholeLineAnswer::kVersion) {
    PrintVersion(out);
    return;
  }
  PrintBanner(out);
  if (whole == WholeLineAnswer::kUsage) {
    PrintUsage(out);
    return;
  }
  // Dispatch finds what the rest of the command line asks for; when that
  // is not a run over the user file, the run ends here.
  const Dispatched dispatched = Dispatch(tail, out);
  if (!dispatched.invocation) {
    record.facts.not_understood = true;
    if (dispatched.end == DispatchEnd::kCopyPathWanted) {
      record.explained.AddLine("--restore wants the copy's path");
    }
    return;
  }
  RunState run{system, out, *dispatched.invocation, record};
  const Steps steps = StepsFor(dispatched.invocation->option);
  for (const Step step : steps.All()) {
    if (step(run) == Next::kEnd) return;
  }
}

}  // namespace nicktool
