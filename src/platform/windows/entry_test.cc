// SPDX-License-Identifier: MIT
// The targets of links and junctions as the walk takes them (an entry held
// by its handle is the contract's, tests/contract).
#include "platform/windows/entry.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include <string>

namespace nicktool {
namespace {

TEST(ReparseTargetPath, AbsoluteTargetsLoseTheirPrefixAndRelativeOnesStay) {
  const struct {
    const wchar_t* target;
    bool relative;
    const char* path;
  } kCases[] = {
      {L"\\??\\C:\\BBS\\USER.DAT", false, "C:/BBS/USER.DAT"},
      {L"\\??\\UNC\\server\\share\\USER.DAT", false, "//server/share/USER.DAT"},
      {L"..\\DATA\\USER.DAT", true, "../DATA/USER.DAT"},
      {L"USER.DAT", true, "USER.DAT"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReparseTargetPath(c.target, c.relative), c.path) << c.path;
  }
}

}  // namespace
}  // namespace nicktool
