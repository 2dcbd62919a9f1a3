// SPDX-License-Identifier: MIT
// The run-time failure report, after which the run ends.
#ifndef NICKTOOL_CONSOLE_RUN_FAILURE_H_
#define NICKTOOL_CONSOLE_RUN_FAILURE_H_

#include <string_view>

#include "console/console_rules.h"
#include "console/console_writer.h"

namespace nicktool {

// The report for `message` ("Illegal function call", "Out of memory"): one
// whole line, then, when neither standard input nor standard output is
// redirected, a prompt and a wait for one key (WaitForAnyKey). The caller
// then ends the run with nothing more printed.
void ReportRunFailure(const KeyWait& wait, ConsoleWriter& out,
                      std::string_view message);

}  // namespace nicktool

#endif  // NICKTOOL_CONSOLE_RUN_FAILURE_H_
