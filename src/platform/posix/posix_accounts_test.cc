// SPDX-License-Identifier: MIT
// The account database as the writer rule asks it, on this machine's own
// accounts: root's groups, a group's members by their own group, and ids no
// account holds.
#include "platform/posix/posix_accounts.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>

#include <algorithm>

namespace nicktool {
namespace {

bool Holds(const std::vector<int64_t>& ids, int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(PosixAccountsTest, AUsersGroupsHoldTheirOwn) {
  const std::optional<std::vector<int64_t>> groups = GroupsOfUser(0);
  ASSERT_TRUE(groups.has_value());
  EXPECT_TRUE(Holds(*groups, 0));
}

TEST(PosixAccountsTest, AGroupsMembersHoldThoseWhoseOwnGroupItIs) {
  const struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "this system has no user nobody";
  const std::optional<std::vector<int64_t>> members =
      MembersOfGroup(nobody->pw_gid);
  ASSERT_TRUE(members.has_value());
  EXPECT_TRUE(Holds(*members, nobody->pw_uid));
  EXPECT_TRUE(std::is_sorted(members->begin(), members->end()));
}

TEST(PosixAccountsTest, IdsNoAccountHoldsAreNotKnown) {
  // 59999 is below the test accounts' ids and above those of system
  // accounts.
  ASSERT_EQ(getpwuid(59999), nullptr);
  ASSERT_EQ(getgrgid(59999), nullptr);
  EXPECT_FALSE(GroupsOfUser(59999).has_value());
  EXPECT_FALSE(MembersOfGroup(59999).has_value());
  EXPECT_FALSE(GroupsOfUser(-1).has_value());
}

}  // namespace
}  // namespace nicktool
