// SPDX-License-Identifier: MIT
// The program's straight run of steps: banner, dispatch, safeguards, scan,
// report. A step that ends the program says so and the run returns there.
#include "cli/run.h"

#include <initializer_list>
#include <new>
#include <optional>

#include "cli/command_line.h"
#include "console/console_writer.h"
#include "console/run_failure.h"
#include "guard/abort_window.h"
#include "guard/backup.h"
#include "guard/edit_lock.h"
#include "scan/scan_report.h"
#include "scan/scan_walk.h"

namespace nicktool {

namespace {

// What a step tells the run: go on to the next step, or end here.
enum class Next { kGoOn, kEnd };

// A step after dispatch, on the invocation it found.
using Step = Next (*)(System& system, ConsoleWriter& out,
                      const Invocation& call);

// A backup name or copy command too long for the system is a failure report.
Next CheckBackupName(System& system, ConsoleWriter& out,
                     const Invocation& call) {
  return BackupRefused(system, out, call) ? Next::kEnd : Next::kGoOn;
}

// Another run editing the user file is reported and ends this one.
Next TakeEditLock(System& system, ConsoleWriter& out, const Invocation& call) {
  return LockUserFile(system, out, call) ? Next::kGoOn : Next::kEnd;
}

// The backup copy, for the options that change the user file.
Next BackUpUserFile(System& system, ConsoleWriter& out,
                    const Invocation& call) {
  if (!MakeBackup(system, out, call) || system.TerminationPending()) {
    return Next::kEnd;
  }
  return Next::kGoOn;
}

// The clear-all warning: only a window that runs out lets the run go on.
Next OpenAbortWindow(System& system, ConsoleWriter& out,
                     const Invocation& call) {
  if (!call.option.opens_abort_window) return Next::kGoOn;
  return RunAbortWindow(system, out) == AbortWindowEnd::kRanOut ? Next::kGoOn
                                                                : Next::kEnd;
}

// The safeguards, in order, with single keys from the first through the
// window, the backup copy included.
Next Safeguard(System& system, ConsoleWriter& out, const Invocation& call) {
  std::optional<KeyModeScope> keys;
  if (call.option.opens_abort_window) keys.emplace(system);
  for (const Step step :
       {CheckBackupName, TakeEditLock, BackUpUserFile, OpenAbortWindow}) {
    if (step(system, out, call) == Next::kEnd) return Next::kEnd;
  }
  return Next::kGoOn;
}

// The walk over the user file, then its report; the last step.
Next ScanUserFile(System& system, ConsoleWriter& out, const Invocation& call) {
  const std::optional<ScanTally> tally = RunScan(system, out, call);
  if (!tally || system.TerminationPending()) return Next::kEnd;
  PrintScanReport(*tally, call.option, out);
  return Next::kGoOn;
}

// A hang-up or termination signal ends the run between two steps; inside
// the long ones (the copy, the window, the walk) the step itself looks.
void RunSteps(System& system, ConsoleWriter& out) {
  PrintBanner(out);
  const CommandTail tail = MakeCommandTail(system.CommandLine());
  // Dispatch finds what the command line asks for; when that is not a run
  // over the user file, the run ends here.
  const std::optional<Invocation> call = Dispatch(tail, out);
  if (!call) return;
  for (const Step step : {Safeguard, ScanUserFile}) {
    if (step(system, out, *call) == Next::kEnd) return;
  }
}

}  // namespace

int RunProgram(System& system) {
  {
    ConsoleWriter out(system);
    try {
      RunSteps(system, out);
    } catch (const std::bad_alloc&) {
      ReportRunFailure(system, out, "Out of memory");
    }
    out.Flush();
  }
  system.Finish();
  system.EndByTermination();
  return 0;
}

}  // namespace nicktool
