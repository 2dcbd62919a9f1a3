// SPDX-License-Identifier: MIT
// The whole program, from the banner to the last line, on a given system.
#ifndef NICKTOOL_CLI_RUN_H_
#define NICKTOOL_CLI_RUN_H_

#include "platform/system.h"

namespace nicktool {

// Runs the program once against `system` and returns its exit status, which
// is 0 on every way the program ends.
int RunProgram(System& system);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_RUN_H_
