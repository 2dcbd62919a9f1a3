// SPDX-License-Identifier: MIT
// The run-time failure report, after which the run ends.
#ifndef NICKTOOL_CONSOLE_RUN_FAILURE_H_
#define NICKTOOL_CONSOLE_RUN_FAILURE_H_

#include <string_view>

#include "console/console_rules.h"
#include "console/console_writer.h"

namespace nicktool {

// The report for `message` ("Illegal function call", "Out of memory"): one
// whole line. The run then ends with nothing more printed, after
// WaitAfterRunFailure.
void PrintRunFailure(ConsoleWriter& out, std::string_view message);

// The report's end: when neither standard input nor standard output is
// redirected, a prompt and a wait for one key (WaitForAnyKey). Called last,
// once whatever else the run has to say (on standard error) has been said.
void WaitAfterRunFailure(const KeyWait& wait, ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_CONSOLE_RUN_FAILURE_H_
