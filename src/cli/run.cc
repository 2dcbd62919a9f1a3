// SPDX-License-Identifier: MIT
// The program's straight run of steps: banner, dispatch, safeguards, scan,
// report. A step that ends the program says so and the run returns there.
#include "cli/run.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>

#include "cli/command_line.h"
#include "console/console_writer.h"
#include "console/run_failure.h"
#include "guard/abort_window.h"
#include "guard/backup.h"
#include "guard/edit_lock.h"
#include "guard/leftovers.h"
#include "scan/scan_report.h"
#include "scan/scan_walk.h"
#include "scan/user_file.h"

namespace nicktool {

namespace {

// What a step tells the run: go on to the next step, or end here.
enum class Next { kGoOn, kEnd };

// What the steps after dispatch share: the invocation it found, and the
// user file once it has been found.
struct Run {
  System& system;
  ConsoleWriter& out;
  const Invocation& call;
  std::optional<FoundFile> user;

  FoundFile* user_file() { return user ? &*user : nullptr; }
};

// A step after dispatch.
using Step = Next (*)(Run& run);

// A backup name or copy command that cannot be had is a failure report.
Next CheckBackupName(Run& run) {
  return BackupRefused(run.system, run.out, run.call) ? Next::kEnd
                                                      : Next::kGoOn;
}

// The writing options find the user file once, here, and work through what
// was found from then on; a file not found is reported by the scan.
Next FindFileToEdit(Run& run) {
  if (WritesUserFile(run.call.option)) {
    run.user = FindUserFile(run.system, run.call.typed_path, FileUse::kEditing);
  }
  return Next::kGoOn;
}

// Another run editing the user file is reported and ends this one.
Next TakeEditLock(Run& run) {
  return LockUserFile(run.out, run.call, run.user_file()) ? Next::kGoOn
                                                          : Next::kEnd;
}

// Copies an earlier run left behind when it was killed are taken away by
// the next writing run, under the lock.
Next ClearLeftovers(Run& run) {
  RemoveLeftovers(run.system, run.call, run.user_file());
  return Next::kGoOn;
}

// The backup copy, for the options that clear aliases.
Next BackUpUserFile(Run& run) {
  if (!MakeBackup(run.system, run.out, run.call, run.user_file()) ||
      run.system.TerminationPending()) {
    return Next::kEnd;
  }
  return Next::kGoOn;
}

// The clear-all warning: only a window that runs out lets the run go on.
Next OpenAbortWindow(Run& run) {
  if (!run.call.option.opens_abort_window) return Next::kGoOn;
  return RunAbortWindow(run.system, run.out) == AbortWindowEnd::kRanOut
             ? Next::kGoOn
             : Next::kEnd;
}

// The safeguards, in order, with single keys from the first through the
// window, the backup copy included.
Next Safeguard(Run& run) {
  std::optional<KeyModeScope> keys;
  if (run.call.option.opens_abort_window) keys.emplace(run.system);
  for (const Step step : {CheckBackupName, FindFileToEdit, TakeEditLock,
                          ClearLeftovers, BackUpUserFile, OpenAbortWindow}) {
    if (step(run) == Next::kEnd) return Next::kEnd;
  }
  return Next::kGoOn;
}

// The walk over the user file (found now for the listing options), then
// its report; the last step.
Next ScanUserFile(Run& run) {
  if (!WritesUserFile(run.call.option)) {
    run.user = FindUserFile(run.system, run.call.typed_path, FileUse::kReading);
  }
  const std::optional<ScanTally> tally =
      RunScan(run.system, run.out, run.call, run.user_file());
  if (!tally || run.system.TerminationPending()) return Next::kEnd;
  PrintScanReport(*tally, run.call.option, run.out);
  return Next::kGoOn;
}

// A hang-up or termination signal ends the run between two steps; inside
// the long ones (the copy, the window, the walk) the step itself looks.
void RunSteps(System& system, ConsoleWriter& out) {
  const CommandTail tail = MakeCommandTail(system.CommandLine());
  // The version request is answered alone; every other answer and every
  // run begins with the banner.
  const std::optional<WholeLineAnswer> whole = FindWholeLineAnswer(tail);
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
  const std::optional<Invocation> call = Dispatch(tail, out);
  if (!call) return;
  Run run{system, out, *call, std::nullopt};
  for (const Step step : {Safeguard, ScanUserFile}) {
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
int Run(System* given, int argc, char** argv) {
  if (g_memory_reserve == nullptr) {
    g_memory_reserve = std::malloc(kMemoryReserve);
  }
  // Without even that much there is no way to report anything: the run
  // ends at once, before it has printed or touched a thing.
  if (g_memory_reserve == nullptr) return 0;
  std::set_new_handler(GiveBackReserveAndFail);
  std::unique_ptr<System> made;
  System* system = given;
  std::optional<ConsoleWriter> out;
  // Running out of memory anywhere in the run is reported here, the one
  // place it is caught (the report needs no memory of its own); the files
  // already open are closed on the way out.
  try {
    if (system == nullptr) {
      made = MakeSystem(argc, argv);
      system = made.get();
    }
    out.emplace(*system);
    RunSteps(*system, *out);
  } catch (const std::bad_alloc&) {
    if (out) ReportRunFailure(*system, *out, "Out of memory");
  }
  if (system == nullptr) return 0;
  if (out) out->Flush();
  out.reset();
  system->Finish();
  system->EndByTermination();
  return 0;
}

}  // namespace

int RunProgram(System& system) { return Run(&system, 0, nullptr); }

int RunProgram(int argc, char** argv) { return Run(nullptr, argc, argv); }

}  // namespace nicktool
