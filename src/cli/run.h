// SPDX-License-Identifier: MIT
// The whole program, from the banner to the last line, on a given system.
#ifndef NICKTOOL_CLI_RUN_H_
#define NICKTOOL_CLI_RUN_H_

#include "platform/system.h"

namespace nicktool {

// Runs the program once against `system` and returns its exit status: 0
// on every way the program ends, unless --exit-status came first on the
// command line, when it says what happened (cli/exit_status.h). A run that
// a hang-up or termination signal ends does not return: it ends by that
// signal. Running out of memory at any moment ends it with the "Out of
// memory" report.
int RunProgram(const System& system);

// Runs the program once on the real system, made from main's arguments;
// as RunProgram, also when there is not memory enough to make the system
// (then nothing is printed).
int RunProgram(int argc, char** argv);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_RUN_H_
