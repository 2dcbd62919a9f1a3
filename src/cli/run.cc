// SPDX-License-Identifier: MIT
// The program's straight run of steps: banner, dispatch, safeguards, scan,
// report. A step that ends the program says so and the run returns there.
#include "cli/run.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "console/console_rules.h"
#include "console/console_writer.h"
#include "console/run_failure.h"
#include "files/user_file.h"
#include "guard/abort_window.h"
#include "guard/backup.h"
#include "guard/edit_lock.h"
#include "guard/leftovers.h"
#include "scan/restore.h"
#include "scan/scan_report.h"
#include "scan/scan_walk.h"

namespace nicktool {

namespace {

// What a step tells the run: go on to the next step, or end here.
enum class Next { kGoOn, kEnd };

// What the steps after dispatch share: the invocation it found, the user
// file once it has been found, and single-key mode while it is held.
struct RunState {
  const System& system;
  ConsoleWriter& out;
  const Invocation& invocation;
  std::optional<FoundFile> user_file;
  // Why no user file was found, where a rule of this program's own refused
  // it: the reason the refusal line gives; empty otherwise.
  std::string refused;
  std::optional<KeyModeScope> keys;
  // What the clean-up left at the backup's temporary name.
  TemporaryNameState temporary = TemporaryNameState::kFree;
  // The error of each call to the system that made a step fail, in order:
  // the cause of each failure the run met, for a report of causes.
  std::vector<IoError> failures = {};

  // The user file found, or null when none was.
  FoundFile* FoundUserFile() { return user_file ? &*user_file : nullptr; }
  // What the failure report's wait for one key uses.
  KeyWait Wait() const {
    return {system.keyboard, system.clock, system.process};
  }
  // Keeps a step's failure, where it had one.
  void Keep(std::optional<IoError> failure) {
    if (failure) failures.push_back(std::move(*failure));
  }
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
  return BackupRefused(run.system.files, run.Wait(), run.out, run.invocation)
             ? Next::kEnd
             : Next::kGoOn;
}

// The user file is found once, here, for every option, and worked through
// from then on; a file not found is reported by the scan. The writing
// options find it for editing, under the stricter rule.
Next FindUser(RunState& run) {
  const FileUse use = WritesUserFile(run.invocation.option) ? FileUse::kEditing
                                                            : FileUse::kReading;
  FindResult found =
      FindUserFile(run.system.files, run.invocation.typed_path, use);
  run.user_file = std::move(found.file);
  if (found.refusal) {
    run.refused = RefusalText(run.system.files, *found.refusal,
                              PathSeparator(run.invocation.typed_path));
  }
  run.Keep(std::move(found.failure));
  return Next::kGoOn;
}

// Another run editing the user file is reported and ends this one.
Next TakeEditLock(RunState& run) {
  return LockUserFile(run.out, run.invocation.user_file_path,
                      run.FoundUserFile())
             ? Next::kGoOn
             : Next::kEnd;
}

// Copies an earlier run left behind when it was killed are taken away by
// the next writing run, under the lock. A copy another run is making for
// the same backup ends a run that would make one too, with the in-use
// message for the backup; the other writing options leave it and go on.
Next ClearLeftovers(RunState& run) {
  run.temporary = RemoveLeftovers(run.system.files, run.FoundUserFile());
  if (run.temporary == TemporaryNameState::kInUse &&
      run.invocation.option.makes_backup) {
    PrintBackupInUse(run.system.files, run.out, run.invocation.user_file_path,
                     run.user_file->name);
    return Next::kEnd;
  }
  return Next::kGoOn;
}

// The backup copy, for the options that clear aliases.
Next BackUpUserFile(RunState& run) {
  BackupResult made =
      MakeBackup(run.system.files, run.Wait(), run.out, run.invocation,
                 run.FoundUserFile(), run.temporary);
  run.Keep(std::move(made.failure));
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
  return end == AbortWindowEnd::kRanOut ? Next::kGoOn : Next::kEnd;
}

// The walk over the user file, then its report; the last step.
Next ScanUserFile(RunState& run) {
  ScanOutcome<ScanTally> scan =
      RunScan(run.system.process, run.system.clock, run.out, run.invocation,
              run.FoundUserFile(), run.refused);
  run.Keep(std::move(scan.failure));
  if (!scan.tally || run.system.process.TerminationPending()) {
    return Next::kEnd;
  }
  PrintScanReport(*scan.tally, run.invocation.option, run.out);
  return Next::kGoOn;
}

// The aliases put back from the earlier copy, then the report; the last
// step of --restore, in the scan's place.
Next RestoreFromCopy(RunState& run) {
  ScanOutcome<RestoreTally> restore =
      RunRestore(run.system.files, run.system.process, run.system.clock,
                 run.out, run.invocation, run.FoundUserFile(), run.refused);
  run.Keep(std::move(restore.failure));
  if (!restore.tally || run.system.process.TerminationPending()) {
    return Next::kEnd;
  }
  PrintRestoreReport(*restore.tally, run.out);
  return Next::kGoOn;
}

// The most steps a run can take: one of each below.
constexpr size_t kMostSteps = 9;

// A run's steps, in order.
struct Steps {
  std::array<Step, kMostSteps> list{};
  size_t count = 0;

  void Add(Step step) { list[count++] = step; }
  std::span<const Step> All() const { return {list.data(), count}; }
};

// The steps of a run, as the option's row asks for them: the guards each do
// their job when called, and which of them run is decided here alone.
Steps StepsFor(const OptionRow& row) {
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
  steps.Add(row.restores ? RestoreFromCopy : ScanUserFile);
  return steps;
}

// The banner, dispatch, then the steps the option's row asks for. A
// hang-up or termination signal ends the run at EndIfTerminated or after
// the walk; inside the long steps (the copy, the window, the walk) the step
// itself looks.
void RunSteps(const System& system, ConsoleWriter& out) {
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
  const std::optional<Invocation> invocation = Dispatch(tail, out);
  if (!invocation) return;
  RunState run{system,
               out,
               *invocation,
               std::nullopt,
               std::string(),
               std::nullopt,
               TemporaryNameState::kFree};
  const Steps steps = StepsFor(invocation->option);
  for (const Step step : steps.All()) {
    if (step(run) == Next::kEnd) return;
  }
}

}  // namespace

namespace {

// Memory held from the start of a run and given back when an allocation
// fails, so that the failure can still be thrown and caught: the C++
// runtime needs a little memory to throw anything, and its own spare may
// not have been had under a tight address-space limit.
constexpr size_t kMemoryReserve = 64 * 1024;
void* g_memory_reserve = nullptr;

void GiveBackReserveAndFail() {
  std::free(g_memory_reserve);
  g_memory_reserve = nullptr;
  throw std::bad_alloc();
}

// The run on `given`, or on a system made from main's arguments when that
// is null.
int Run(const System* given, int argc, char** argv) {
  if (g_memory_reserve == nullptr) {
    g_memory_reserve = std::malloc(kMemoryReserve);
  }
  // Without even that much there is no way to report anything: the run
  // ends at once, before it has printed or touched a thing.
  if (g_memory_reserve == nullptr) return 0;
  std::set_new_handler(GiveBackReserveAndFail);
  std::unique_ptr<Platform> platform;
  std::optional<System> made;
  const System* system = given;
  // Standard output as the run writes to it: while the run ends by a
  // signal, only what it takes at once.
  std::optional<EndingOutput> output;
  std::optional<ConsoleWriter> out;
  // Running out of memory anywhere in the run is reported here, the one
  // place it is caught (the report needs no memory of its own); the files
  // already open are closed on the way out.
  try {
    if (system == nullptr) {
      platform = MakeSystem(argc, argv);
      made.emplace(platform->Facets());
      system = &*made;
    }
    output.emplace(system->console, system->process);
    out.emplace(*output);
    RunSteps(*system, *out);
  } catch (const std::bad_alloc&) {
    if (out) {
      ReportRunFailure({system->keyboard, system->clock, system->process}, *out,
                       "Out of memory");
    }
  }
  if (system == nullptr) return 0;
  if (out) out->Flush();
  out.reset();
  system->process.Finish();
  system->process.EndByTermination();
  return 0;
}

}  // namespace

int RunProgram(const System& system) { return Run(&system, 0, nullptr); }

int RunProgram(int argc, char** argv) { return Run(nullptr, argc, argv); }

}  // namespace nicktool
