// SPDX-License-Identifier: MIT
// Unit tests of the backup rules: the backup's name and the length of the
// copy command that decides refusals. (Which option codes get a backup is
// tested with the option table.)
#include "guard/backup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nicktool {
namespace {

TEST(BackupNameTest, DropsTheBlankAndTheLastFourCharacters) {
  const struct {
    const char* path;  // as dispatch hands it over, with its blank
    std::optional<std::string> name;
  } kCases[] = {
      {"C:\\BBS\\USER.BBS ", "C:\\BBS\\USER.BAK"},
      // The last four characters go whatever they are.
      {"SUB/USERS ", "SUB/U.BAK"},
      // Four characters leave an empty stem.
      {"ABCD ", ".BAK"},
      // Three are too few to give a name at all.
      {"ABC ", std::nullopt},
      {"A ", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(BackupName(c.path), c.name) << "path \"" << c.path << "\"";
  }
}

TEST(BackupCommandTest, ReadsAsTheCopyLine) {
  EXPECT_EQ(BackupCommand("C:\\BBS\\USER.BBS ", "C:\\BBS\\USER.BAK"),
            "COPY C:\\BBS\\USER.BBS C:\\BBS\\USER.BAK >NUL");
}

TEST(BackupCommandTest, LengthIsTwicePathPlusEleven) {
  // 56 characters give the longest command that may run (123); 57 give 125,
  // one past the limit of 124.
  for (size_t p : {4, 15, 56, 57}) {
    const std::string path = std::string(p - 4, 'U') + ".BBS ";
    const std::optional<std::string> name = BackupName(path);
    ASSERT_TRUE(name.has_value()) << p;
    EXPECT_EQ(BackupCommand(path, *name).size(), 2 * p + 11) << p;
  }
}

}  // namespace
}  // namespace nicktool
