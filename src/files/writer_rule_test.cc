// SPDX-License-Identifier: MIT
// Unit tests of who the writer rule counts: a directory's writers through
// its bits and list, a sticky directory's per entry, a file's writers as
// far as they may reach it, and whether they may all write a file.
#include "files/writer_rule.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_access_list.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

constexpr int64_t kBbs = 3000;        // the board's account and group
constexpr int64_t kMember = 2000;     // in group kBbs
constexpr int64_t kNeighbour = 5000;  // in group 5000 only
constexpr int64_t kRunning = 4000;    // the running user, in group kBbs

// The accounts, the running user among them.
void Stage(FakeSystem& system) {
  system.current_user = kRunning;
  system.groups = {{kBbs, {kBbs}},
                   {kMember, {kMember, kBbs}},
                   {kNeighbour, {kNeighbour}},
                   {kRunning, {kRunning, kBbs}}};
}

class WriterRuleTest : public ::testing::Test {
 protected:
  WriterRuleTest() : accounts_((Stage(system_), system_)) {}

  std::vector<int64_t> Users(const Writers& writers) {
    std::vector<int64_t> users = writers.users;
    std::sort(users.begin(), users.end());
    return users;
  }

  FakeSystem system_;
  Accounts accounts_;
};

TEST_F(WriterRuleTest, ADirectorysWritersThroughItsBitsAndList) {
  const struct {
    const char* what;
    Permissions dir;
    std::vector<int64_t> users;
    bool everyone;
  } kCases[] = {
      {"root's own", TestPermissions(0, 0, 0755), {}, false},
      {"the owner, whatever the bits",
       TestPermissions(kNeighbour, 0, 0555),
       {kNeighbour},
       false},
      {"the group's members, not the running user",
       TestPermissions(0, kBbs, 02775),
       {kMember, kBbs},
       false},
      {"others", TestPermissions(0, 0, 0777), {}, true},
      {"write without search is no writer",
       TestPermissions(0, kBbs, 0765),
       {},
       false},
      {"a named user",
       TestPermissions(0, 0, 0775, "user:5000:rwx,group::r-x"),
       {kNeighbour},
       false},
      {"a named user through a mask without write",
       TestPermissions(0, 0, 0755, "user:5000:rwx,group::r-x"),
       {},
       false},
      {"a member refused by their named entry",
       TestPermissions(0, kBbs, 0775, "user:2000:r-x,group::rwx"),
       {kBbs},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Writers writers = DirectoryWriters(accounts_, c.dir);
    EXPECT_EQ(Users(writers), c.users);
    EXPECT_EQ(writers.everyone, c.everyone);
    EXPECT_FALSE(writers.unknown);
  }
}

TEST_F(WriterRuleTest, InAStickyDirectoryOnlyTheEntrysOwnerAndItsOwnerCount) {
  const Permissions tmp = TestPermissions(0, 0, 0777, "", /*sticky=*/true);
  EXPECT_EQ(Users(EntryWriters(accounts_, tmp, kNeighbour)),
            (std::vector<int64_t>{kNeighbour}));
  EXPECT_FALSE(EntryWriters(accounts_, tmp, kNeighbour).everyone);
  EXPECT_FALSE(EntryWriters(accounts_, tmp, 0).any());
  // An entry's owner who may not write the directory cannot rename it.
  const Permissions board =
      TestPermissions(kBbs, kBbs, 0775, "", /*sticky=*/true);
  EXPECT_EQ(Users(EntryWriters(accounts_, board, kNeighbour)),
            (std::vector<int64_t>{kBbs}));
  // Others may still add to it: it is a directory others may change.
  EXPECT_TRUE(DirectoryWriters(accounts_, tmp).any());
}

TEST_F(WriterRuleTest, AFilesWritersAreThoseWhoMayReachIt) {
  const std::vector<Permissions> open = {TestPermissions(0, 0, 0755)};
  const std::vector<Permissions> board_only = {TestPermissions(0, 0, 0755),
                                               TestPermissions(0, kBbs, 0750)};
  EXPECT_EQ(Users(FileWriters(accounts_,
                              TestPermissions(kNeighbour, kBbs, 0460), open)),
            (std::vector<int64_t>{kMember, kBbs, kNeighbour}));
  EXPECT_EQ(
      Users(FileWriters(accounts_, TestPermissions(kNeighbour, kBbs, 0460),
                        board_only)),
      (std::vector<int64_t>{kMember, kBbs}));
  EXPECT_TRUE(
      FileWriters(accounts_, TestPermissions(0, 0, 0666), open).everyone);
  // Others may write it, but only the board's group may reach it.
  const Writers reached =
      FileWriters(accounts_, TestPermissions(0, 0, 0666), board_only);
  EXPECT_FALSE(reached.everyone);
  EXPECT_EQ(Users(reached), (std::vector<int64_t>{kMember, kBbs}));
}

TEST_F(WriterRuleTest, EachWriterMustWriteTheFileAndReachIt) {
  const std::vector<Permissions> path = {TestPermissions(0, 0, 0755),
                                         TestPermissions(0, kBbs, 02775)};
  Writers members;
  members.users = {kBbs, kMember};
  EXPECT_TRUE(
      AllMayWrite(accounts_, members, TestPermissions(kBbs, kBbs, 0660), path));
  EXPECT_FALSE(
      AllMayWrite(accounts_, members, TestPermissions(kBbs, kBbs, 0640), path));
  // The group may write the file, but it is another group than the
  // directory's writers are in.
  EXPECT_FALSE(AllMayWrite(
      accounts_, members, TestPermissions(kNeighbour, kNeighbour, 0660), path));
  EXPECT_FALSE(AllMayWrite(accounts_, DirectoryWriters(accounts_, path.back()),
                           TestPermissions(kBbs, kNeighbour, 0660), path));
  EXPECT_FALSE(AllMayWrite(
      accounts_, members, TestPermissions(kBbs, kBbs, 0660),
      {TestPermissions(0, 0, 0755), TestPermissions(0, kBbs, 0700)}));
  Writers stranger;
  stranger.users = {9999};  // no such account
  EXPECT_FALSE(
      AllMayWrite(accounts_, stranger, TestPermissions(0, 0, 0666), path));
  Writers everyone;
  everyone.everyone = true;
  EXPECT_TRUE(AllMayWrite(accounts_, everyone,
                          TestPermissions(kBbs, kBbs, 0666), path));
  EXPECT_FALSE(AllMayWrite(
      accounts_, everyone, TestPermissions(kBbs, kBbs, 0666),
      {TestPermissions(0, 0, 0755), TestPermissions(0, kBbs, 0761)}));
  Writers unknown;
  unknown.unknown = true;
  EXPECT_FALSE(
      AllMayWrite(accounts_, unknown, TestPermissions(0, 0, 0666), path));
}

}  // namespace
}  // namespace nicktool
