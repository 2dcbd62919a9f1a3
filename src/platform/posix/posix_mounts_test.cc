// SPDX-License-Identifier: MIT
// The mount facts: /proc/self/fdinfo and /proc/self/mountinfo texts parsed
// (escaped mount points, optional fields, FUSE types and their mounters),
// and the facts of real descriptors, a FUSE mount's among them, read
// without a request reaching its server.
#include "platform/posix/posix_mounts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posix_file.h"
#include "support/fuse_server.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

TEST(MountIdInFdInfoTest, TakesTheMountIdLine) {
  const struct {
    const char* text;
    std::optional<uint64_t> id;
  } kCases[] = {
      {"pos:\t0\nflags:\t012400000\nmnt_id:\t72\nino:\t1\n", 72},
      {"mnt_id:\t4294967301", 4294967301u},  // no line end, past 32 bits
      {"pos:\t0\nflags:\t02\n", std::nullopt},
      {"pos:\t0\nmnt_id:\t\n", std::nullopt},
      {"pos:\t0\nmnt_id:\t7x\n", std::nullopt},
      {"xmnt_id:\t7\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MountIdInFdInfo(c.text), c.id) << c.text;
  }
}

// A mount table: the root, /proc, a mount point with a blank, a tab and a
// backslash in it and optional fields, FUSE mounts of several kinds, and
// the FUSE control file system, which is no FUSE mount.
constexpr const char* kMountInfo =
    "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "26 21 0:24 / /proc rw,relatime shared:12 - proc proc rw\n"
    "30 21 0:27 /sub /mnt/my\\040board\\011x\\134y rw shared:3 master:2 "
    "propagate_from:1 unbindable - tmpfs tmp\\040fs rw,size=1k\n"
    "72 21 0:44 / /srv/bbs rw,nosuid,nodev - fuse nicktool-test "
    "rw,user_id=61001,group_id=61001,allow_other\n"
    "73 21 0:45 / /home/sysop/remote rw - fuse.sshfs sysop@host:/ "
    "rw,user_id=0,user_id=1000,group_id=1000\n"
    "74 21 8:17 / /media/stick rw - fuseblk /dev/sdb1 rw,user_id=0\n"
    "75 21 0:46 / /srv/odd rw - fuse odd rw,allow_other\n"
    "76 21 0:20 / /sys/fs/fuse/connections rw - fusectl fusectl rw\n"
    "77 21 0:47 / /srv/short rw - fuse\n";

TEST(MountLineOfTest, FindsTheLineOfAMountIdWithItsFieldsUnescaped) {
  const std::optional<MountLine> plain = MountLineOf(kMountInfo, 26);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->point, "/proc");
  EXPECT_EQ(plain->type, "proc");
  EXPECT_EQ(plain->options, "rw");
  // Four optional fields before the separator, escapes in the point.
  const std::optional<MountLine> escaped = MountLineOf(kMountInfo, 30);
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->point, "/mnt/my board\tx\\y");
  EXPECT_EQ(escaped->type, "tmpfs");
  EXPECT_EQ(escaped->options, "rw,size=1k");
  // No such mount, a prefix of an id, a line without its super options.
  EXPECT_FALSE(MountLineOf(kMountInfo, 99));
  EXPECT_FALSE(MountLineOf(kMountInfo, 7));
  EXPECT_FALSE(MountLineOf(kMountInfo, 77));
  EXPECT_FALSE(MountLineOf("", 21));
}

TEST(FuseMounterOfTest, AFuseTypeGivesItsLastUserId) {
  const struct {
    uint64_t id;
    std::optional<int64_t> mounter;
  } kCases[] = {
      {72, 61001},         // fuse
      {73, 1000},          // fuse.sshfs: the last user_id= is the kernel's
      {74, 0},             // fuseblk
      {75, -1},            // fuse without a user_id=
      {76, std::nullopt},  // fusectl is no FUSE mount
      {21, std::nullopt},
      {30, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    const std::optional<MountLine> line = MountLineOf(kMountInfo, c.id);
    ASSERT_TRUE(line);
    EXPECT_EQ(FuseMounterOf(*line), c.mounter);
  }
  EXPECT_EQ(FuseMounterOf({.type = "fuseblk.ntfs", .options = "user_id=7"}), 7);
  EXPECT_EQ(FuseMounterOf({.type = "fusex", .options = "user_id=7"}),
            std::nullopt);
  EXPECT_EQ(FuseMounterOf({.type = "fuse", .options = "user_id=7x"}), -1);
}

int OpenPath(const std::string& path) {
  return open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

TEST(MountFactsOfTest, TellsTheMountsOfRealDescriptors) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Join("sub").c_str(), 0755), 0);
  const Descriptor here(OpenPath(dir.path()));
  const Descriptor sub(OpenPath(dir.Join("sub")));
  const Descriptor proc(OpenPath("/proc"));
  ASSERT_GE(proc.get(), 0);
  const MountFacts facts = MountFactsOf(here.get());
  EXPECT_EQ(facts.table, MountTable::kRead);
  EXPECT_NE(facts.id, 0u);
  EXPECT_FALSE(facts.fuse_mounter);
  EXPECT_EQ(MountFactsOf(sub.get()).id, facts.id);
  EXPECT_NE(MountFactsOf(proc.get()).id, facts.id);
  EXPECT_EQ(MountFactsOf(-1).id, 0u);
}

TEST(MountFactsOfTest, AFuseMountIsToldWithoutARequestToItsServer) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to mount";
  if (const char* why = UseOwnMountNamespace()) GTEST_SKIP() << why;
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Join("mnt").c_str(), 0755), 0);
  std::string why;
  std::unique_ptr<FuseServer> server = FuseServer::Mount(
      {.point = dir.Join("mnt"), .user = 61001, .group = 61001}, &why);
  if (!server) GTEST_SKIP() << why;
  const Descriptor outside(OpenPath(dir.path()));
  const Descriptor root(OpenPath(dir.Join("mnt")));
  ASSERT_GE(root.get(), 0);
  const MountFacts facts = MountFactsOf(root.get());
  EXPECT_EQ(facts.table, MountTable::kRead);
  EXPECT_EQ(facts.fuse_mounter, 61001);
  EXPECT_NE(facts.id, MountFactsOf(outside.get()).id);
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace nicktool
