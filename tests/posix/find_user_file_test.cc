// SPDX-License-Identifier: MIT
// Finding the user file on a case-sensitive POSIX file system through the
// real system's directory handles: exact and case-folded names, names that
// cannot be told apart, blanks, backslashes, "." and "..", and relative
// paths from the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "core/command_path.h"
#include "files/user_file.h"
#include "platform/posix/posix_system.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

// The real system, made once for the test program.
FileSystem& RealSystem() {
  static char name[] = "nicktool";
  static char* argv[] = {name, nullptr};
  static PosixSystem system(1, argv);
  return system;
}

// What the file found for `typed` holds, and its name in its directory;
// nothing when none was found.
struct Found {
  std::string name;
  std::string contents;
};

std::optional<Found> Find(const std::string& typed) {
  std::optional<FoundFile> found =
      FindUserFile(RealSystem(), MakeCommandPath(typed), FileUse::kReading)
          .file;
  if (!found) return std::nullopt;
  std::string contents(256, '\0');
  const Result<int64_t> got = found->file->ReadAt(
      0, contents.data(), static_cast<int64_t>(contents.size()));
  EXPECT_TRUE(got.ok());
  contents.resize(static_cast<size_t>(got.value_or(0)));
  return Found{found->name, contents};
}

class FindUserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Several spellings of one name side by side, and two directories that
    // differ only in case; beside them a file and a directory that have no
    // twin, a link to a file, and a dangling link beside a file its name
    // matches ignoring case. Each file holds its own path.
    for (const char* sub : {"Sub", "sub", "Only"}) {
      ASSERT_EQ(mkdir(dir_.Join(sub).c_str(), 0755), 0);
    }
    for (const char* name :
         {"user.bbs", "User.bbs", "uSER.BBS", "Sub/Users.BBS", "sub/users.bbs",
          "Single.Bbs", "Only/Inner.bbs", "Dangle.BBS"}) {
      WriteFileBytes(dir_.Join(name), name);
    }
    ASSERT_EQ(symlink("Only/Inner.bbs", dir_.Join("Link.bbs").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", dir_.Join("dangle.bbs").c_str()), 0);
  }

  std::string At(const std::string& name) const { return dir_.Join(name); }

  TempDir dir_;
};

TEST_F(FindUserFileTest, EachNameIsTakenAsTypedOrAsItsOneMatchIgnoringCase) {
  const struct {
    std::string typed;
    const char* found;  // the file's own path; nullptr for none found
    const char* name;   // its name in its directory
  } kCases[] = {
      // An exact match wins over the other spellings.
      {At("user.bbs"), "user.bbs", "user.bbs"},
      {At("uSER.BBS"), "uSER.BBS", "uSER.BBS"},
      {At("sub/users.bbs"), "sub/users.bbs", "users.bbs"},
      {At("Sub/Users.BBS"), "Sub/Users.BBS", "Users.BBS"},
      // Otherwise the one name equal ignoring case, in each directory on
      // the way.
      {At("SINGLE.BBS"), "Single.Bbs", "Single.Bbs"},
      {At("ONLY/INNER.BBS"), "Only/Inner.bbs", "Inner.bbs"},
      // A link is followed to its file; the name is the link's.
      {At("LINK.BBS"), "Only/Inner.bbs", "Link.bbs"},
      // Several equal ignoring case and none exactly: which was meant
      // cannot be told, so nothing is found.
      {At("USER.BBS"), nullptr, nullptr},
      {At("SUB/USERS.BBS"), nullptr, nullptr},
      {At("Only/../USER.BBS"), nullptr, nullptr},
      // The dangling link is the exact entry, so its twin is not taken.
      {At("dangle.bbs"), nullptr, nullptr},
      {At("Dangle.BBS"), "Dangle.BBS", "Dangle.BBS"},
      // Backslashes separate, doubled separators count once, trailing
      // blanks go.
      {dir_.path() + "\\ONLY\\INNER.BBS", "Only/Inner.bbs", "Inner.bbs"},
      {dir_.path() + "\\\\ONLY\\\\INNER.BBS", "Only/Inner.bbs", "Inner.bbs"},
      {dir_.path() + "//ONLY//INNER.BBS", "Only/Inner.bbs", "Inner.bbs"},
      {At("ONLY/INNER.BBS  "), "Only/Inner.bbs", "Inner.bbs"},
      {At("SINGLE.BBS "), "Single.Bbs", "Single.Bbs"},
      // "." and ".." are looked through as they are.
      {At("ONLY/../SINGLE.BBS"), "Single.Bbs", "Single.Bbs"},
      {At("./ONLY/./INNER.BBS"), "Only/Inner.bbs", "Inner.bbs"},
      // A directory, a path ending in a separator, a missing name or a
      // name below a file is no user file.
      {At("ONLY"), nullptr, nullptr},
      {At("ONLY\\"), nullptr, nullptr},
      {At("ONLY/"), nullptr, nullptr},
      {At("NOSUCH.BBS"), nullptr, nullptr},
      {At("ONLY/NOSUCH.BBS "), nullptr, nullptr},
      {At("NOSUCH\\INNER.BBS"), nullptr, nullptr},
      {At("SINGLE.BBS/INNER.BBS"), nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    const std::optional<Found> found = Find(c.typed);
    if (c.found == nullptr) {
      EXPECT_FALSE(found.has_value()) << found->contents;
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->contents, c.found);
    EXPECT_EQ(found->name, c.name);
  }
}

TEST_F(FindUserFileTest, RelativePathsStartInTheCurrentDirectory) {
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  const std::optional<Found> simple = Find("SINGLE.BBS ");
  const std::optional<Found> nested = Find("ONLY\\INNER.BBS");
  const std::optional<Found> dotted = Find(".\\sub\\..\\Sub\\USERS.BBS");
  const std::optional<Found> missing = Find("NOSUCH\\USERS.BBS");
  ASSERT_EQ(chdir(saved), 0);

  ASSERT_TRUE(simple.has_value());
  EXPECT_EQ(simple->contents, "Single.Bbs");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->contents, "Only/Inner.bbs");
  ASSERT_TRUE(dotted.has_value());
  EXPECT_EQ(dotted->contents, "Sub/Users.BBS");
  EXPECT_FALSE(missing.has_value());
}

TEST(FindUserFile, TheRootAndEmptyPathsNameNoFile) {
  for (const char* typed : {"/", "\\", "", "   ", "//", "/ "}) {
    SCOPED_TRACE(typed);
    const FindResult found =
        FindUserFile(RealSystem(), MakeCommandPath(typed), FileUse::kReading);
    EXPECT_FALSE(found.file.has_value());
    EXPECT_FALSE(found.refusal.has_value());
  }
}

}  // namespace
}  // namespace nicktool
