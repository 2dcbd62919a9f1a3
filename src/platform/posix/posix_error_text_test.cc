// SPDX-License-Identifier: MIT
// The system's text for an error number: strerror's, in the C locale's
// English.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/io_result.h"

namespace nicktool {
namespace {

TEST(SystemErrorText, IsStrerrorsEnglishText) {
  const struct {
    int code;
    const char* text;
  } kCases[] = {
      {ENOENT, "No such file or directory"},
      {EACCES, "Permission denied"},
      {ENOSPC, "No space left on device"},
      {EIO, "Input/output error"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SystemErrorText(IoError{.op = IoOp::kWrite, .code = c.code}),
              c.text);
  }
  EXPECT_EQ(SystemErrorText(IoError{.fault = IoFault::kHeldByAnother}),
            "held by another run");
}

}  // namespace
}  // namespace nicktool
