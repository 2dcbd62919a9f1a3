// SPDX-License-Identifier: MIT
// Access lists in tests, by the acl package's programs.
#include "support/access_lists.h"

#include <unistd.h>

namespace nicktool {

std::string Shell(const std::string& command, int* status) {
  const RunResult result = RunProgramBinary("/bin/sh", {"-c", command});
  *status = result.exit_status;
  // Both streams are joined, so the text of a failing command also carries its error message into
  // the assertion or skip that prints it.
  return result.out + result.err;
}

// Single quotes keep spaces and $ literal; a quote inside the path would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string AccessList(const std::string& path) {
  int status = 0;
  const std::string shown =
      Shell("getfacl --omit-header --numeric " + Quoted(path), &status);
  EXPECT_EQ(status, 0) << shown;
  return shown;
}

void AccessListTest::SetUp() {
  if (FindProgram("setfacl").empty() || FindProgram("getfacl").empty()) {
    GTEST_FAIL() << "setfacl and getfacl (the acl package) are needed";
  }
  const std::string probe = dir_.Join("PROBE");
  WriteFileBytes(probe, "");
  int status = 0;
  // The user is given by number, so no account 2001 has to exist on the machine.
  const std::string said =
      Shell("setfacl -m u:2001:r " + Quoted(probe), &status);
  // Any nonzero status counts as a refusal, and what the command printed goes into the skip
  // message.
  if (status != 0) {
    GTEST_SKIP() << "this file system takes no access lists: " << said;
  }
  unlink(probe.c_str());
}

}  // namespace nicktool
