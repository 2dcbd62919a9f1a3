// SPDX-License-Identifier: MIT
// Unit tests of the widest access a backup may have, by who can search the
// directories the walk came through, judged as the kernel judges them.
// (What a copy is given, and which older backups are written, is tested on
// the whole program.)
#include "guard/backup_access.h"

#include <gtest/gtest.h>

#include "support/fake_access_list.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

constexpr int64_t kBbs = 3000;        // the board's account and group
constexpr int64_t kSysop = 4000;      // in group kBbs
constexpr int64_t kMember = 2000;     // in group kBbs
constexpr int64_t kNeighbour = 5000;  // in no group of the board

TEST(WidestBackupAccessTest, DropsTheRightsOfThoseWhoCannotSearchThePath) {
  const Permissions kOpen = TestPermissions(0, 0, 0755);
  const struct {
    const char* what;
    Permissions file;
    std::vector<Permissions> path;
    bool owner;
    uint32_t mode;
    std::string list;  // as FakeAccessListText gives it
  } kCases[] = {
      {"everyone may search",
       TestPermissions(kBbs, kBbs, 0644),
       {kOpen, TestPermissions(0, kBbs, 0755)},
       true,
       0644,
       ""},
      {"a private directory of the file's group",
       TestPermissions(kBbs, kBbs, 0644),
       {kOpen, TestPermissions(0, kBbs, 0750)},
       true,
       0640,
       ""},
      {"a named reader who may not search the private directory",
       TestPermissions(kBbs, kBbs, 0640, "user:5000:r--,group::r--"),
       {kOpen, TestPermissions(0, kBbs, 0750)},
       true,
       0640,
       "user:5000:---,group::r--"},
      {"a directory one named member may search, the group may not",
       TestPermissions(kBbs, kBbs, 0640),
       {kOpen, TestPermissions(0, kBbs, 0750, "user:4000:r-x,group::---")},
       false,
       0600,
       ""},
      {"group and others split as 0701 does",
       TestPermissions(kSysop, kBbs, 0644),
       {kOpen, TestPermissions(0, kBbs, 0701)},
       false,
       0604,
       ""},
      {"others may search, the directory's group (no one counted) may not",
       TestPermissions(kBbs, kBbs, 0644),
       {kOpen, TestPermissions(0, 0, 0701)},
       true,
       0644,
       ""},
      {"an owner who may not search the path",
       TestPermissions(kNeighbour, kBbs, 0660),
       {kOpen, TestPermissions(0, kBbs, 0770)},
       false,
       0660,
       ""},
      {"a named group none of whose members may search",
       TestPermissions(kBbs, kBbs, 0660, "group::rw-,group:5000:r--"),
       {kOpen, TestPermissions(kBbs, kBbs, 0770)},
       true,
       0660,
       "group::rw-,group:5000:---"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.current_user = 0;
    system.groups = {{kBbs, {kBbs}},
                     {kSysop, {kSysop, kBbs}},
                     {kMember, {kMember, kBbs}},
                     {kNeighbour, {kNeighbour}}};
    FoundFile found;
    found.permissions = c.file;
    found.path = c.path;
    const BackupAccess access = WidestBackupAccess(
        system, found, found.permissions.owner, found.permissions.group);
    EXPECT_EQ(access.owner, c.owner);
    EXPECT_EQ(access.mode, c.mode) << std::oct << access.mode;
    EXPECT_EQ(FakeAccessListText(access.list), c.list);
    EXPECT_EQ(access.list_narrowed, c.list != FakeAccessListText(c.file.list));
  }
}

TEST(WidestBackupAccessTest, GroupRightsGoWhereItsMembersCannotBeListed) {
  FakeSystem system;
  system.current_user = 0;
  system.groups = {{kBbs, {kBbs}}};
  system.unlisted_groups = {kBbs};
  FoundFile found;
  found.permissions = TestPermissions(kBbs, kBbs, 0640);
  found.path = {TestPermissions(0, 0, 0755)};
  EXPECT_EQ(WidestBackupAccess(system, found, found.permissions.owner,
                               found.permissions.group)
                .mode,
            0600u);
}

}  // namespace
}  // namespace nicktool
