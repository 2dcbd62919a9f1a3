// SPDX-License-Identifier: MIT
// The system's text for an error number: FormatMessage's in US English,
// without its line end, or "error N" where the system has none.
// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include <string>

#include "platform/io_result.h"

namespace nicktool {
namespace {

TEST(SystemErrorText, IsFormatMessagesTextOrTheNumber) {
  for (const DWORD code :
       {DWORD{ERROR_FILE_NOT_FOUND}, DWORD{ERROR_SHARING_VIOLATION},
        DWORD{ERROR_DISK_FULL}}) {
    SCOPED_TRACE(code);
    const std::string text =
        SystemErrorText(IoError{.op = IoOp::kOpen, .code = code});
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text, "error " + std::to_string(code));
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
  }
  // A number with the customer bit set: the system has no text for it.
  EXPECT_EQ(SystemErrorText(IoError{.op = IoOp::kOpen, .code = 0x20000001}),
            "error 536870913");
}

}  // namespace
}  // namespace nicktool
