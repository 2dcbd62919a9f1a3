// SPDX-License-Identifier: MIT
// The run-time failure report.
#include "console/run_failure.h"

#include <string>

namespace nicktool {

namespace {
// Where the failure happened; any two groups of four hex digits will do, and
// a fixed one keeps the report the same from run to run.
constexpr std::string_view kFailureAddress = "0A3C:01F2";
}  // namespace

void ReportRunFailure(System& system, ConsoleWriter& out,
                      std::string_view message) {
  out.EndLine();
  std::string line(message);
  line += " in line No line number in module NICKTOOL at address ";
  line += kFailureAddress;
  out.WriteRaw(line);
  out.EndLine();
  if (!system.StdinRedirected() && !system.StdoutRedirected()) {
    out.EndLine();
    out.WriteRaw("Hit any key to return to system");
    out.Flush();
    system.WaitForAnyKey();
    out.EndLine();
  }
}

}  // namespace nicktool
