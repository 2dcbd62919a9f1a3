// SPDX-License-Identifier: MIT
// Unit tests of the widest bits a backup may have, by who can reach the
// user file. (What a copy is given, and which older backups are written,
// is tested on the whole program.)
#include "guard/backup_access.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(WidestBackupModeTest, DropsTheRightsOfThoseWhoCannotReachTheFile) {
  const struct {
    uint32_t user_mode;
    Reach reach;
    uint32_t widest;
  } kCases[] = {
      {0644, {true, true}, 0644},   {0644, {true, false}, 0640},
      {0664, {false, false}, 0600}, {0606, {false, true}, 0606},
      {0400, {true, true}, 0400},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << std::oct << c.user_mode << " group " << c.reach.group
                 << " others " << c.reach.others);
    EntryInfo user;
    user.kind = EntryKind::kRegular;
    user.mode = c.user_mode;
    EXPECT_EQ(WidestBackupMode(user, c.reach), c.widest);
  }
}

}  // namespace
}  // namespace nicktool
