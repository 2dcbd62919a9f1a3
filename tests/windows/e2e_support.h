// SPDX-License-Identifier: MIT
// Shared pieces of the Windows end-to-end tests: the same run on the fake
// system for comparison. Their user file is the shared sample,
// SampleUserFile().
#ifndef NICKTOOL_TESTS_WINDOWS_E2E_SUPPORT_H_
#define NICKTOOL_TESTS_WINDOWS_E2E_SUPPORT_H_

#include <optional>
#include <string>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/user_files.h"

namespace nicktool {

struct FakeRunResult {
  std::string output;
  std::string file;  // the user file's bytes afterwards
};

// Runs the program in-process on the fake system with the user file stored
// at `stored_name` (slashes), the command tail `tail` and, when given, the
// path given whole: what the real program must print and leave.
inline FakeRunResult RunOnFake(const std::string& stored_name,
                               const std::string& data, const std::string& tail,
                               std::optional<std::string> whole_path = {}) {
  FakeSystem system;
  system.AddFile(stored_name, data);
  system.command_line = tail;
  if (whole_path) {
    // As a system hands a whole path over: first, then a blank and the rest.
    system.command_line = *whole_path + (tail.empty() ? "" : " " + tail);
    system.whole_path = whole_path->size();
  }
  RunProgram(system);
  return {system.output, system.files[stored_name].data};
}

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_WINDOWS_E2E_SUPPORT_H_
