// SPDX-License-Identifier: MIT
// POSIX access lists in tests, through the acl package's setfacl and
// getfacl: a shell command's output, a file's list as getfacl shows it, and
// a fixture that skips where the file system keeps no lists.
#ifndef NICKTOOL_TESTS_SUPPORT_ACCESS_LISTS_H_
#define NICKTOOL_TESTS_SUPPORT_ACCESS_LISTS_H_

#include <gtest/gtest.h>

#include <string>

#include "support/subprocess.h"

namespace nicktool {

// Runs `command` with /bin/sh; its whole output (standard error after
// standard output), its exit status in `*status`.
std::string Shell(const std::string& command, int* status);

// `path` quoted for the shell (the test's paths hold no quote).
std::string Quoted(const std::string& path);

// The access list of `path` as getfacl shows it (numeric, no header).
std::string AccessList(const std::string& path);

// A scratch directory whose file system takes access lists: fails when
// setfacl or getfacl is missing, skips with a message where lists are
// refused.
class AccessListTest : public ::testing::Test {
 protected:
  void SetUp() override;

  TempDir dir_;
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_ACCESS_LISTS_H_
