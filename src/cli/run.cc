// SPDX-License-Identifier: MIT
// The whole program around its steps: the system made, memory held back
// for the report of running out of it, and the run's end: the lines that
// say why, the failure report's wait, the end by a signal and the exit
// status.
#include "cli/run.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "cli/exit_status.h"
#include "cli/run_steps.h"
#include "console/console_rules.h"
#include "console/console_writer.h"
#include "console/run_failure.h"
#include "core/leading_options.h"

namespace nicktool {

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

// Whether main's arguments begin with --exit-status, read without memory of
// its own: for a run that ends before its system could be made.
bool AsksExitStatus(int argc, char** argv) {
  LeadingOptions leading;
  for (int i = 1; i < argc && TakeLeadingOption(argv[i], &leading); ++i) {
  }
  return leading.exit_status;
}

// The status of a run that memory ran out for before it could print.
int OutOfMemoryAtStart(int argc, char** argv) {
  return AsksExitStatus(argc, argv) ? static_cast<int>(ExitStatus::kRunFailure)
                                    : 0;
}

// The run on `given`, or on a system made from main's arguments when that
// is null.
int Run(const System* given, int argc, char** argv) {
  if (g_memory_reserve == nullptr) {
    g_memory_reserve = std::malloc(kMemoryReserve);
  }
  // Without even that much there is no way to report anything: the run
  // ends at once, before it has printed or touched a thing.
  if (g_memory_reserve == nullptr) return OutOfMemoryAtStart(argc, argv);
  std::set_new_handler(GiveBackReserveAndFail);
  std::unique_ptr<Platform> platform;
  std::optional<System> made;
  const System* system = given;
  // Standard output as the run writes to it: while the run ends by a
  // signal, only what it takes at once.
  std::optional<EndingOutput> output;
  std::optional<ConsoleWriter> out;
  RunRecord record;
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
    RunSteps(*system, *out, record);
  } catch (const std::bad_alloc&) {
    record.facts.run_failure_report = true;
    if (out) {
      PrintRunFailure(*out, "Out of memory");
      record.report_waits = true;
    }
  }
  if (system == nullptr) return OutOfMemoryAtStart(argc, argv);
  if (out) out->Flush();
  // After the output the run gives anyway, and before the report's wait:
  // the lines that say why, unless a signal is ending the run.
  if (system->command_line.leading.explain &&
      !system->process.TerminationPending()) {
    try {
      record.explained.WriteTo(system->console);
    } catch (const std::bad_alloc&) {
      // A line that cannot be made is left out.
    }
  }
  if (out && record.report_waits) {
    WaitAfterRunFailure({system->keyboard, system->clock, system->process},
                        *out);
    out->Flush();
  }
  out.reset();
  system->process.Finish();
  system->process.EndByTermination();
  return system->command_line.leading.exit_status
             ? static_cast<int>(ExitStatusFor(record.facts))
             : 0;
}

}  // namespace

int RunProgram(const System& system) { return Run(&system, 0, nullptr); }

int RunProgram(int argc, char** argv) { return Run(nullptr, argc, argv); }

}  // namespace nicktool
