// The program's straight run of steps: banner, dispatch, safeguards, scan,
// report. Every end unwinds to here.
#include "cli/run.h"

#include <new>

#include "console/console_writer.h"
#include "cli/command_line.h"
#include "console/program_end.h"
#include "guard/abort_window.h"
#include "guard/backup.h"
#include "scan/scan_report.h"
#include "scan/scan_walk.h"

namespace nicktool {

namespace {

void RunSteps(System& system, ConsoleWriter& out) {
  PrintBanner(out);
  const std::string tail = MakeCommandTail(system.CommandLine());
  const Invocation call = Dispatch(tail, out);
  MakeBackup(system, out, call);
  if (call.option_code == "-C") RunAbortWindow(system, out);
  const ScanTally tally = RunScan(system, out, call);
  PrintScanReport(tally, call.option_code, out);
  EndProgram();
}

}  // namespace

int RunProgram(System& system) {
  {
    ConsoleWriter out(system);
    try {
      RunSteps(system, out);
    } catch (const ProgramEnd&) {
    } catch (const std::bad_alloc&) {
      try {
        FailRun(system, out, "Out of memory");
      } catch (const ProgramEnd&) {
      }
    }
    out.Flush();
  }
  system.Finish();
  return 0;
}

}  // namespace nicktool
