// SPDX-License-Identifier: MIT
// The run-time failure report.
#include "console/run_failure.h"

#include <string_view>

namespace nicktool {

namespace {
// Where the failure happened; any two groups of four hex digits will do, and
// a fixed one keeps the report the same from run to run.
constexpr std::string_view kFailureAddress = "0A3C:01F2";
}  // namespace

void PrintRunFailure(ConsoleWriter& out, std::string_view message) {
  // Written in pieces, so the report needs no memory of its own (it is
  // also the report of running out of it).
  out.EndLine();
  out.WriteRaw(message);
  out.WriteRaw(" in line No line number in module NICKTOOL at address ");
  out.WriteRaw(kFailureAddress);
  out.EndLine();
}

void WaitAfterRunFailure(const KeyWait& wait, ConsoleWriter& out) {
  if (!wait.keyboard.StdinRedirected() && !out.redirected()) {
    out.EndLine();
    out.WriteRaw("Hit any key to return to system");
    out.Flush();
    WaitForAnyKey(wait);
    out.EndLine();
  }
}

}  // namespace nicktool
