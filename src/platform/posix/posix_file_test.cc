// SPDX-License-Identifier: MIT
// The backup copy on a POSIX file system: a copy longer than one buffer,
// the refusal to copy a file onto its own name, links to it replaced by a
// copy, the target replaced whole by a rename, sources or targets that are
// no regular file, and the copy into an existing file.
#include "platform/posix/posix_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/subprocess.h"

namespace nicktool {
namespace {

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(CopyFileSafely, CopiesContentLongerThanOneBufferAndTheMode) {
  TempDir dir;
  std::string content;
  for (int i = 0; content.size() < 2'500'000; ++i) {
    content += std::to_string(i * 7919) + ',';
  }
  const std::string from = dir.Join("USER.BBS");
  WriteFileBytes(from, content);
  chmod(from.c_str(), 0604);

  EXPECT_EQ(CopyFileSafely(from, dir.Join("USER.BAK")), CopyResult::kCopied);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), content);
  EXPECT_EQ(StatOf(dir.Join("USER.BAK")).st_mode & 07777, 0604u);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(CopyFileSafely, RefusesToCopyAFileOntoItsOwnName) {
  TempDir dir;
  const std::string from = dir.Join("USER.BBS");
  WriteFileBytes(from, "records");
  // The same name, and a name that differs only in case.
  for (const std::string& to : {from, dir.Join("user.bbs")}) {
    SCOPED_TRACE(to);
    EXPECT_EQ(CopyFileSafely(from, to), CopyResult::kFailed);
    EXPECT_EQ(ReadFileBytes(from), "records");
    EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{"USER.BBS"}));
  }
}

TEST(CopyFileSafely, ReplacesALinkToTheSourceByARealCopy) {
  const struct {
    const char* what;
    bool symbolic;
  } kCases[] = {{"hard link", false}, {"symbolic link", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string from = dir.Join("USER.BBS");
    const std::string to = dir.Join("USER.BAK");
    WriteFileBytes(from, "records");
    ASSERT_EQ(c.symbolic ? symlink("USER.BBS", to.c_str())
                         : link(from.c_str(), to.c_str()),
              0);
    EXPECT_EQ(CopyFileSafely(from, to), CopyResult::kCopied);
    struct stat st {};
    ASSERT_EQ(lstat(to.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(st.st_ino, StatOf(from).st_ino);
    EXPECT_EQ(StatOf(from).st_nlink, 1u);
    EXPECT_EQ(ReadFileBytes(to), "records");
    EXPECT_EQ(ReadFileBytes(from), "records");
  }
}

TEST(CopyFileSafely, ReplacesTheTargetWholeByARename) {
  TempDir dir;
  const std::string from = dir.Join("USER.BBS");
  const std::string to = dir.Join("USER.BAK");
  WriteFileBytes(from, "new records");
  WriteFileBytes(to, "an older and longer backup");
  // A second name of the old backup shows whether it was rewritten in
  // place or replaced by a new file.
  ASSERT_EQ(link(to.c_str(), dir.Join("OLD.BAK").c_str()), 0);
  const ino_t old_inode = StatOf(to).st_ino;

  EXPECT_EQ(CopyFileSafely(from, to), CopyResult::kCopied);
  EXPECT_EQ(ReadFileBytes(to), "new records");
  EXPECT_NE(StatOf(to).st_ino, old_inode);
  EXPECT_EQ(ReadFileBytes(dir.Join("OLD.BAK")), "an older and longer backup");
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"OLD.BAK", "USER.BAK", "USER.BBS"}));
}

TEST(CopyFileSafely, FailsOnWhatIsNoRegularFileAndHarmsNothing) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "records");
  WriteFileBytes(dir.Join("USER.BAK"), "earlier backup");
  mkdir(dir.Join("DIR").c_str(), 0755);
  const struct {
    const char* what;
    std::string from;
    std::string to;
  } kCases[] = {
      {"missing source", dir.Join("NOSUCH.BBS"), dir.Join("USER.BAK")},
      {"directory as source", dir.Join("DIR"), dir.Join("USER.BAK")},
      {"directory as target", dir.Join("USER.BBS"), dir.Join("DIR")},
      {"target in a missing directory", dir.Join("USER.BBS"),
       dir.Join("NOSUCH/USER.BAK")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CopyFileSafely(c.from, c.to), CopyResult::kFailed);
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "earlier backup");
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"DIR", "USER.BAK", "USER.BBS"}));
    EXPECT_TRUE(DirectoryEntries(dir.Join("DIR")).empty());
  }
}

}  // namespace
}  // namespace nicktool
