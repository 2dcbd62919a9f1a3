// SPDX-License-Identifier: MIT
// Unit tests of the access check, case by case in acl(5)'s order, and of
// the account answers kept for a run.
#include "files/access_rules.h"

#include <gtest/gtest.h>

#include "support/fake_access_list.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

TEST(GrantsTest, FollowsTheKernelsOrder) {
  const Credentials kOwner{10, {10}};
  const Credentials kMember{20, {20, 100}};  // in the owning group 100
  const Credentials kOther{30, {30}};
  const Credentials kBoth{40, {40, 100, 200}};  // owning and named group
  const struct {
    const char* what;
    Permissions p;
    Credentials who;
    uint32_t want;
    bool granted;
  } kCases[] = {
      {"the owner by the owner's bits alone", TestPermissions(10, 100, 0077),
       kOwner, kMayRead, false},
      {"the owner's bits", TestPermissions(10, 100, 0600), kOwner, kMayWrite,
       true},
      {"a member by the group bits", TestPermissions(10, 100, 0640), kMember,
       kMayRead, true},
      {"a member refused though others may", TestPermissions(10, 100, 0604),
       kMember, kMayRead, false},
      {"others' bits", TestPermissions(10, 100, 0604), kOther, kMayRead, true},
      {"a named user through the mask",
       TestPermissions(10, 100, 0640, "user:30:rw-,group::r--"), kOther,
       kMayWrite, false},
      {"a named user within the mask",
       TestPermissions(10, 100, 0660, "user:30:rw-,group::r--"), kOther,
       kMayWrite, true},
      {"a named user refused before their group",
       TestPermissions(10, 100, 0670, "user:20:---,group::rwx"), kMember,
       kMayRead, false},
      {"the owning group's entry, not the mask",
       TestPermissions(10, 100, 0660, "user:30:rw-,group::r--"), kMember,
       kMayWrite, false},
      {"any matching group entry that grants",
       TestPermissions(10, 100, 0670, "group::---,group:200:rw-"), kBoth,
       kMayWrite, true},
      {"matching group entries that all refuse",
       TestPermissions(10, 100, 0677, "group::r--,group:200:r--"), kBoth,
       kMayWrite, false},
      {"search as 0701 splits it: the group refused",
       TestPermissions(0, 100, 0701), kMember, kMaySearch, false},
      {"search as 0701 splits it: others granted",
       TestPermissions(0, 100, 0701), kOther, kMaySearch, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Grants(c.p, c.who, c.want), c.granted);
  }
}

TEST(GrantsTest, EveryoneOnlyWhereEachUserSingledOutAndOthersAreGranted) {
  FakeSystem system;
  system.current_user = 5;
  // Group 100 has a member (20), group 300 only the running user (5), and
  // group 400's members cannot be listed.
  system.groups = {{5, {5, 300}}, {10, {10}}, {20, {20, 100}}, {30, {30}}};
  system.unlisted_groups = {400};
  Accounts accounts(system);
  const struct {
    Permissions p;
    bool granted;
  } kCases[] = {
      {TestPermissions(10, 100, 0666), true},
      {TestPermissions(10, 100, 0466), false},  // the owner may not
      {TestPermissions(0, 100, 0466),
       true},  // the superuser's own bits never count
      {TestPermissions(10, 100, 0646), false},  // the group may not
      {TestPermissions(10, 300, 0646),
       true},  // nor may it, but no one counted is in it
      {TestPermissions(10, 400, 0646), false},  // who is in it cannot be told
      {TestPermissions(10, 100, 0666, "user:30:r--,group::rw-"), false},
      {TestPermissions(10, 100, 0666, "user:0:r--,group::rw-"), true},
      // One matching entry that grants is enough.
      {TestPermissions(10, 100, 0666, "group::rw-,group:100:r--"), true},
      {TestPermissions(10, 100, 0666, "group::r--,group:100:r--"), false},
      {TestPermissions(10, 100, 0666, "group::rw-,group:300:r--"), true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GrantsAllBut(accounts, c.p, kMayWrite), c.granted)
        << std::oct << c.p.mode << " group " << std::dec << c.p.group << " "
        << FakeAccessListText(c.p.list);
  }
}

TEST(AccountsTest, AsksTheSystemOnceAndSaysWhatItCannotTell) {
  FakeSystem system;
  system.groups = {{10, {10, 100}}, {20, {20, 100}}};
  system.unlisted_groups = {300};
  Accounts accounts(system);
  ASSERT_TRUE(accounts.Of(10).has_value());
  EXPECT_EQ(accounts.Of(10)->groups, (std::vector<int64_t>{10, 100}));
  EXPECT_FALSE(accounts.Of(99).has_value());
  ASSERT_TRUE(accounts.MembersOf(100).has_value());
  EXPECT_EQ(*accounts.MembersOf(100), (std::vector<int64_t>{10, 20}));
  EXPECT_FALSE(accounts.MembersOf(300).has_value());
  system.groups.clear();
  EXPECT_TRUE(accounts.Of(10).has_value());  // kept for the run
}

}  // namespace
}  // namespace nicktool
