// SPDX-License-Identifier: MIT
// The real binary on real files: who may read the backup (its access list,
// its group for a user of several groups), the short last names that would
// put it outside the user file's directory, and an append-only directory
// that refuses the backup's rename.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/access_lists.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// Runs the built program with -CS in fresh temporary directories and judges it by the text it
// prints and the files it leaves. A test lays out a sample user file, shapes its surroundings (a
// neighbouring file, an access list, an owner, an append-only flag), starts the run, then compares
// bytes, modes and directory entries. SampleUserFile() is the yardstick: a good backup equals it
// byte for byte, because the copy must hold the file as it was before clearing. The surroundings
// have to be complete before the run starts, and the append-only flag has to come off again before
// the directory can be emptied.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool IsIllegalFunctionCallReport(const std::string& text) {
  // regex_match must cover the whole text, so a report with anything before or after it does not
  // count; callers therefore strip the banner first.
  static const std::regex kReport(
      RunFailureReportPattern("Illegal function call"));
  return std::regex_match(text, kReport);
}

TEST(ShortLastNameTest, NoBackupLandsBesideTheParentDirectory) {
  // The name is formed by dropping four characters and adding .BAK. "bbs/DB" becomes "bb" and so
  // "bb.BAK", next to bbs instead of in it. "bbs/ABC" loses its slash as well and becomes
  // "bbs.BAK". "bbs/ABCD" keeps the slash, so "bbs/.BAK" is still inside and is accepted.
  const struct {
    const char* user_file;     // under the test's directory
    const char* outside_name;  // what cutting four characters would name
    bool refused;
    const char* backup;  // where an accepted run's backup goes
  } kCases[] = {
      {"bbs/DB", "bb.BAK", true, ""},
      {"x/bbs/U", "x/b.BAK", true, ""},
      {"bbs/ABC", "bbs.BAK", true, ""},
      {"bbs/ABCD", "bbs.BAK", false, "bbs/.BAK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.user_file);
    TempDir dir;
    const std::string user = dir.Join(c.user_file);
    const std::string parent = user.substr(0, user.rfind('/'));
    int status = 0;
    ASSERT_EQ(Shell("mkdir -p " + Quoted(parent), &status), "");
    ASSERT_EQ(status, 0);
    WriteFileBytes(user, SampleUserFile());
    // A file already sits at the outside name, so a run that wrote there would show up as changed
    // content.
    WriteFileBytes(dir.Join(c.outside_name), "an older file");
    // Taken once the user file exists and before the run, so a refused run that left a backup or
    // temporary file in the directory would differ from it.
    const std::set<std::string> before = DirectoryEntries(parent);

    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {user, "-CS"}, {.cwd = dir.path()});
    // A refusal also ends with status 0; only the printed text and the files tell the two outcomes
    // apart.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(ReadFileBytes(dir.Join(c.outside_name)), "an older file");
    if (c.refused) {
      EXPECT_TRUE(IsIllegalFunctionCallReport(AfterBanner(result.out)))
          << result.out;
      // The refusal has to come before the clearing, so the user file must still have its first
      // bytes.
      EXPECT_EQ(ReadFileBytes(user), SampleUserFile());
      EXPECT_EQ(DirectoryEntries(parent), before);
    } else {
      EXPECT_NE(result.out.find("cleared 1 aliases."), std::string::npos)
          << result.out;
      EXPECT_EQ(ReadFileBytes(dir.Join(c.backup)), SampleUserFile());
    }
  }
}

// Adds nothing to the shared fixture, which supplies dir_; it only gives these tests a suite name
// of their own.
class BackupAccessListTest : public AccessListTest {};

TEST_F(BackupAccessListTest, TheBackupGetsTheUserFilesList) {
  const std::string user = dir_.Join("USER.BBS");
  WriteFileBytes(user, SampleUserFile());
  chmod(user.c_str(), 0640);
  int status = 0;
  // With a list present, the group bits of the mode show the mask, not the owning group's rights.
  // Here the mode still reads 0640 while the owning group has no access, so a backup given the
  // mode alone would let that group read it.
  const std::string said =
      Shell("setfacl -m u:65534:r,g::---,m::r " + Quoted(user), &status);
  ASSERT_EQ(status, 0) << said;
  const std::string list = AccessList(user);
  // Confirms the entry really took hold; otherwise two plain files would compare equal below and
  // prove nothing.
  ASSERT_NE(list.find("user:65534:r--"), std::string::npos) << list;

  const RunResult result = RunProgramBinary(
      NicktoolBinary(), {"USER.BBS", "-CS"}, {.cwd = dir_.path()});
  EXPECT_NE(result.out.find("cleared 1 aliases."), std::string::npos)
      << result.out;
  const std::string backup = dir_.Join("USER.BAK");
  EXPECT_EQ(ReadFileBytes(backup), SampleUserFile());
  EXPECT_EQ(AccessList(backup), list);
  EXPECT_EQ(StatOf(backup).st_mode & 07777, StatOf(user).st_mode & 07777);
}

TEST_F(BackupAccessListTest, NoListWhereTheUserFileHasNoneDespiteTheDefault) {
  const std::string shared = dir_.Join("SHARED");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  const std::string user = shared + "/USER.BBS";
  WriteFileBytes(user, SampleUserFile());
  chmod(user.c_str(), 0640);
  // The default list comes after the user file, so only new files get it.
  int status = 0;
  const std::string said =
      Shell("setfacl -d -m g:2002:rw " + Quoted(shared), &status);
  ASSERT_EQ(status, 0) << said;
  // A size of 0 only asks for the attribute's length, and -1 confirms that the user file starts
  // without an access list.
  ASSERT_EQ(getxattr(user.c_str(), "system.posix_acl_access", nullptr, 0), -1);

  const RunResult result = RunProgramBinary(
      NicktoolBinary(), {"SHARED/USER.BBS", "-CS"}, {.cwd = dir_.path()});
  EXPECT_NE(result.out.find("cleared 1 aliases."), std::string::npos)
      << result.out;
  const std::string backup = shared + "/USER.BAK";
  EXPECT_EQ(ReadFileBytes(backup), SampleUserFile());
  // Cleared so that the value checked below comes from this call. ENODATA means the file is there
  // without a list, whereas a missing backup would give ENOENT.
  errno = 0;
  EXPECT_EQ(getxattr(backup.c_str(), "system.posix_acl_access", nullptr, 0),
            -1);
  EXPECT_EQ(errno, ENODATA);
  const std::string list = AccessList(backup);
  EXPECT_EQ(list.find("group:2002"), std::string::npos) << list;
  EXPECT_EQ(list.find("mask::"), std::string::npos) << list;
  EXPECT_EQ(StatOf(backup).st_mode & 07777, 0640u);
}

TEST(BackupGroupTest, AMemberOfTheFilesGroupGivesTheBackupThatGroup) {
  // The user file belongs to an ordinary user (65533) and a group (3333)
  // that is one of that user's supplementary groups only. Making the file
  // so takes root; the run is then that user's.
  if (geteuid() != 0) {
    GTEST_SKIP() << "giving the user file another owner takes root";
  }
  const struct {
    const char* what;
    std::vector<int> groups;
    unsigned backup_group;
    // An upper bound, not an exact mode: bits outside it must be clear. For the non-member, 0640 &
    // ~0600 leaves 040 and fails, while 0600 leaves 0 and passes.
    unsigned widest_mode;
  } kCases[] = {
      {"a member of the group", {3333}, 3333, 0640},
      // The group cannot be set, so it gets no rights.
      {"not a member", {}, 65533, 0600},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.GiveTo(65533, 65533);
    const std::string user = dir.Join("USER.BBS");
    WriteFileBytes(user, SampleUserFile());
    ASSERT_EQ(chown(user.c_str(), 65533, 3333), 0);
    ASSERT_EQ(chmod(user.c_str(), 0640), 0);

    // The primary group is 65533 in both cases, so group 3333 can come only from the supplementary
    // list.
    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {"USER.BBS", "-CS"},
        {.cwd = dir.path(), .uid = 65533, .gid = 65533, .groups = c.groups});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("cleared 1 aliases."), std::string::npos)
        << result.out;
    const std::string backup = dir.Join("USER.BAK");
    EXPECT_EQ(ReadFileBytes(backup), SampleUserFile());
    const struct stat st = StatOf(backup);
    EXPECT_EQ(st.st_uid, 65533u);
    EXPECT_EQ(st.st_gid, c.backup_group);
    EXPECT_EQ(st.st_mode & 07777 & ~c.widest_mode, 0u)
        << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"USER.BAK", "USER.BBS"}));
  }
}

TEST(AppendOnlyDirectoryTest, ARefusedRenameLeavesNoCopyBehind) {
  const struct {
    const char* what;
    int backup;  // 0: none, 1: an earlier regular file, 2: a directory
  } kCases[] = {
      {"no backup yet", 0}, {"an earlier backup", 1}, {"a directory", 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    const std::string dir = top.Join("BBS");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    WriteFileBytes(dir + "/USER.BBS", SampleUserFile());
    if (c.backup == 1) WriteFileBytes(dir + "/USER.BAK", "earlier backup");
    if (c.backup == 2) {
      ASSERT_EQ(mkdir((dir + "/USER.BAK").c_str(), 0755), 0);
    }
    int status = 0;
    // An append-only directory accepts new names but refuses to rename or remove existing ones, so
    // a temporary file can be created there and then not moved into place. Setting the flag needs
    // privilege and file system support, hence the skip.
    const std::string said = Shell("chattr +a " + Quoted(dir), &status);
    if (status != 0) {
      GTEST_SKIP() << "chattr +a is refused here (" << said
                   << "), so no directory refuses removals";
    }
    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {"BBS/USER.BBS", "-CS"}, {.cwd = top.path()});
    const std::set<std::string> entries = DirectoryEntries(dir);
    std::vector<std::string> leftovers;
    for (const std::string& name : entries) {
      if (name.starts_with(".nicktool-")) leftovers.push_back(name);
    }
    std::vector<std::string> contents;
    for (const std::string& name : leftovers) {
      contents.push_back(ReadFileBytes(dir + "/" + name));
    }
    // The flag is lifted before any expectation is checked, and nothing since it was set can leave
    // the test early, so the directory can be cleaned up even when a check fails.
    Shell("chattr -a " + Quoted(dir), &status);
    EXPECT_EQ(status, 0);

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("cleared 1 aliases."), std::string::npos)
        << result.out;
    // The failed backup does not stop the run: the clearing still changed the user file.
    EXPECT_NE(ReadFileBytes(dir + "/USER.BBS"), SampleUserFile());
    EXPECT_LE(leftovers.size(), 1u);
    // A leftover name is tolerated because it cannot be removed, but it must be empty so that no
    // copy of the user data stays behind.
    for (const std::string& content : contents) {
      EXPECT_EQ(content, "");
    }
    if (c.backup == 1) {
      EXPECT_EQ(ReadFileBytes(dir + "/USER.BAK"), "earlier backup");
    }
    if (c.backup == 2) {
      EXPECT_TRUE(S_ISDIR(StatOf(dir + "/USER.BAK").st_mode));
    }
    // Accounts for every name: the user file, whatever stood at USER.BAK, and the leftover. With
    // an earlier backup and one leftover that is 1 + 1 + 1 = 3; with no backup it also proves that
    // no USER.BAK appeared.
    EXPECT_EQ(entries.size(), 1 + (c.backup != 0) + leftovers.size());

    // The next run cannot take the emptied file's name away either; the
    // directory then counts as refusing the temporary file, and an earlier
    // backup is copied into in place.
    const std::string before = ReadFileBytes(dir + "/USER.BBS");
    Shell("chattr +a " + Quoted(dir), &status);
    const RunResult again = RunProgramBinary(
        NicktoolBinary(), {"BBS/USER.BBS", "-CS"}, {.cwd = top.path()});
    Shell("chattr -a " + Quoted(dir), &status);
    EXPECT_EQ(again.exit_status, 0);
    // The emptied leftover must not be taken for the temporary file of a run still in progress.
    EXPECT_EQ(again.out.find("another run"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("Illegal function call"), std::string::npos)
        << again.out;
    if (c.backup == 1) {
      // The backup now holds the user file as the first run left it, already cleared, and not the
      // original sample.
      EXPECT_EQ(ReadFileBytes(dir + "/USER.BAK"), before);
    }
    // Repeated runs must not pile up leftovers: the second adds no name and removes none.
    EXPECT_EQ(DirectoryEntries(dir), entries);
  }
}

}  // namespace
}  // namespace nicktool
