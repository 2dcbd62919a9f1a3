// SPDX-License-Identifier: MIT
// The fixed names beside a backup: one per backup name whatever its letter
// case.
#include "platform/temporary_name.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(TemporaryName, IsOneNamePerBackupWhateverItsLetterCase) {
  const struct {
    const char* backup;
    const char* temporary;
    const char* aside;
  } kCases[] = {
      {"USER.BAK", ".nicktool-USER.BAK.tmp", ".nicktool-USER.BAK.old"},
      {"user.BAK", ".nicktool-USER.BAK.tmp", ".nicktool-USER.BAK.old"},
      // A four-character user file's backup, and bytes past ASCII as they
      // are.
      {".BAK", ".nicktool-.BAK.tmp", ".nicktool-.BAK.old"},
      {"\x81ser.bak", ".nicktool-\x81SER.BAK.tmp", ".nicktool-\x81SER.BAK.old"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.backup);
    EXPECT_EQ(TemporaryNameOf(c.backup), c.temporary);
    EXPECT_EQ(MovedAsideNameOf(c.backup), c.aside);
  }
}

}  // namespace
}  // namespace nicktool
