// SPDX-License-Identifier: MIT
// The lookup of typed paths on a case-sensitive POSIX file system: blanks,
// backslashes, exact and case-folded matches, and names that do not exist.
#include "platform/posix/posix_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/subprocess.h"

namespace nicktool {
namespace {

class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Several spellings of one name side by side, and two directories
    // that differ only in case; beside them a file and a directory that
    // have no twin.
    for (const char* name : {"user.bbs", "User.bbs", "uSER.BBS"}) {
      WriteFileBytes(dir_.Join(name), name);
    }
    for (const char* sub : {"Sub", "sub", "Only"}) {
      mkdir(dir_.Join(sub).c_str(), 0755);
    }
    WriteFileBytes(dir_.Join("Sub/Users.BBS"), "");
    WriteFileBytes(dir_.Join("sub/users.bbs"), "");
    WriteFileBytes(dir_.Join("Single.Bbs"), "");
    WriteFileBytes(dir_.Join("Only/Inner.bbs"), "");
  }

  std::string At(const std::string& name) const { return dir_.Join(name); }

  TempDir dir_;
};

TEST_F(ResolvePathTest, FindsEachComponentExactlyOrIgnoringCase) {
  const struct {
    std::string typed;
    std::string resolved;
  } kCases[] = {
      // An exact match wins over the other spellings.
      {At("user.bbs"), At("user.bbs")},
      {At("uSER.BBS"), At("uSER.BBS")},
      {At("sub/users.bbs"), At("sub/users.bbs")},
      // Otherwise the one name equal ignoring case is taken, in each
      // directory on the way.
      {At("SINGLE.BBS"), At("Single.Bbs")},
      {At("ONLY/INNER.BBS"), At("Only/Inner.bbs")},
      // Where several are equal ignoring case and none exactly, which was
      // meant cannot be told: the name is kept as written and names
      // nothing.
      {At("USER.BBS"), At("USER.BBS")},
      {At("SUB/USERS.BBS"), At("SUB/USERS.BBS")},
      {At("Only/../USER.BBS"), At("Only/../USER.BBS")},
      // Backslashes separate, doubled separators count once, trailing
      // blanks go.
      {dir_.path() + "\\ONLY\\INNER.BBS", At("Only/Inner.bbs")},
      {dir_.path() + "\\\\ONLY\\\\INNER.BBS", At("Only/Inner.bbs")},
      {At("ONLY/INNER.BBS  "), At("Only/Inner.bbs")},
      {At("SINGLE.BBS "), At("Single.Bbs")},
      // A trailing separator still names the directory.
      {At("ONLY\\"), At("Only/")},
      // "." and ".." are kept and looked through.
      {At("ONLY/../SINGLE.BBS"), At("Only/../Single.Bbs")},
      {At("./ONLY/./INNER.BBS"), At("./Only/./Inner.bbs")},
      // What is found neither way is kept as written, and so is all that
      // lies below it.
      {At("NOSUCH.BBS"), At("NOSUCH.BBS")},
      {At("ONLY/NOSUCH.BBS "), At("Only/NOSUCH.BBS")},
      {At("NOSUCH\\USER.BBS"), At("NOSUCH/USER.BBS")},
      {At("SINGLE.BBS/SUB"), At("Single.Bbs/SUB")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ResolvePath(c.typed), c.resolved);
  }
}

TEST_F(ResolvePathTest, RelativePathsStartInTheCurrentDirectory) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  const std::string simple = ResolvePath("SINGLE.BBS ");
  const std::string nested = ResolvePath("ONLY\\INNER.BBS");
  const std::string missing = ResolvePath("NOSUCH\\USERS.BBS");
  ASSERT_EQ(chdir(saved), 0);

  EXPECT_EQ(simple, "Single.Bbs");
  EXPECT_EQ(nested, "Only/Inner.bbs");
  EXPECT_EQ(missing, "NOSUCH/USERS.BBS");
}

TEST(ResolvePath, RootAndEmptyNames) {
  EXPECT_EQ(ResolvePath("/"), "/");
  EXPECT_EQ(ResolvePath("\\"), "/");
  EXPECT_EQ(ResolvePath(""), "");
  EXPECT_EQ(ResolvePath("   "), "");
}

TEST(SplitPath, DirectoryAndLastComponent) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
  } kCases[] = {
      {"a/b/USER.BBS", "a/b", "USER.BBS"},
      {"USER.BBS", ".", "USER.BBS"},
      {"/USER.BBS", "/", "USER.BBS"},
      {"a/", "a", ""},
      {"/", "/", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string directory, name;
    SplitPath(c.path, &directory, &name);
    EXPECT_EQ(directory, c.directory);
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
}  // namespace nicktool
