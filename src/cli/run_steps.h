// SPDX-License-Identifier: MIT
// The program's straight run of steps, from the banner to the report, and
// the record of what the run met on its way, which the run's end reads.
#ifndef NICKTOOL_CLI_RUN_STEPS_H_
#define NICKTOOL_CLI_RUN_STEPS_H_

#include "cli/exit_status.h"
#include "cli/explain.h"
#include "console/console_writer.h"
#include "platform/system.h"

namespace nicktool {

// What a run met: the facts its exit status is decided by, the --explain
// lines, and whether a run-time failure report still waits for its key.
struct RunRecord {
  RunFacts facts;
  Explanations explained;
  bool report_waits = false;
};

// The banner, dispatch, then the steps the option's row asks for, printing
// to `out` and noting in `record` what each met. A step that ends the run
// says so and the run returns there; a hang-up or termination signal ends
// it before the abort window and the walk, or after the walk, and inside
// the long steps (the copy, the window, the walk) the step itself looks.
// Throws std::bad_alloc when memory runs out.
void RunSteps(const System& system, ConsoleWriter& out, RunRecord& record);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_RUN_STEPS_H_
