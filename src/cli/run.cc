// SPDX-License-Identifier: MIT
// The program's straight run of steps: banner, dispatch, safeguards, scan,
// report. A step that ends the program says so and the run returns there.
#include "cli/run.h"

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
#include "scan/user_file.h"

namespace nicktool {

namespace {

// A hang-up or termination signal ends the run between two steps; inside
// the long ones (the copy, the window, the walk) the step itself looks.
void RunSteps(System& system, ConsoleWriter& out) {
  PrintBanner(out);
  const CommandTail tail = MakeCommandTail(system.CommandLine());
  const std::optional<Invocation> call = Dispatch(tail, out);
  if (!call) return;
  // The writing options find the user file once, before the lock and the
  // backup; the listing options when the scan starts.
  std::optional<FoundFile> user;
  const FileUse use =
      WritesUserFile(call->option) ? FileUse::kEditing : FileUse::kReading;
  {
    // Single keys from here through the window, the backup copy included.
    std::optional<KeyModeScope> keys;
    if (call->option.opens_abort_window) keys.emplace(system);
    if (BackupRefused(system, out, *call)) return;
    if (use == FileUse::kEditing) {
      user = FindUserFile(system, call->typed_path, use);
    }
    if (!LockUserFile(out, *call, user ? &*user : nullptr)) return;
    if (!MakeBackup(system, out, *call, user ? &*user : nullptr) ||
        system.TerminationPending()) {
      return;
    }
    if (call->option.opens_abort_window &&
        RunAbortWindow(system, out) != AbortWindowEnd::kRanOut) {
      return;
    }
  }
  if (use == FileUse::kReading) {
    user = FindUserFile(system, call->typed_path, use);
  }
  const std::optional<ScanTally> tally =
      RunScan(system, out, *call, user ? &*user : nullptr);
  if (!tally || system.TerminationPending()) return;
  PrintScanReport(*tally, call->option, out);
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
