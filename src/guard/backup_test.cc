// SPDX-License-Identifier: MIT
// Unit tests of the backup rules: the backup's name and the length of the
// copy command that decides refusals. (Which option codes get a backup is
// tested with the option table.)
#include "guard/backup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console_writer.h"
#include "core/command_path.h"
#include "core/option.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

TEST(BackupNameTest, DropsTheLastFourCharacters) {
  const struct {
    const char* path;  // as dispatch hands it over, without its blank
    std::optional<std::string> name;
  } kCases[] = {
      {"C:\\BBS\\USER.BBS", "C:\\BBS\\USER.BAK"},
      // The last four characters go whatever they are.
      {"SUB/USERS", "SUB/U.BAK"},
      // Four characters leave an empty stem.
      {"ABCD", ".BAK"},
      // Three are too few to give a name at all.
      {"ABC", std::nullopt},
      {"A", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(BackupNameOf(c.path), c.name) << "path \"" << c.path << "\"";
  }
}

TEST(BackupCommandTest, ReadsAsTheCopyLine) {
  EXPECT_EQ(BackupCommand("C:\\BBS\\USER.BBS", 1),
            "COPY C:\\BBS\\USER.BBS C:\\BBS\\USER.BAK >NUL");
  // A path handed over whole keeps the blanks it ended in, and five
  // characters are cut from them and the path together.
  EXPECT_EQ(BackupCommand("MY BBS/U.BBS", 3),
            "COPY MY BBS/U.BBS   MY BBS/U.B.BAK >NUL");
  // Four characters and the blank leave an empty stem; three are too few.
  EXPECT_EQ(BackupCommand("ABCD", 1), "COPY ABCD .BAK >NUL");
  EXPECT_EQ(BackupCommand("ABC", 1), std::nullopt);
}

TEST(BackupCommandTest, LengthIsTwicePathPlusEleven) {
  // 56 characters give the longest command that may run (123); 57 give 125,
  // one past the limit of 124.
  for (size_t p : {4, 15, 56, 57}) {
    const std::string path = std::string(p - 4, 'U') + ".BBS";
    const std::optional<std::string> command = BackupCommand(path, 1);
    ASSERT_TRUE(command.has_value()) << p;
    EXPECT_EQ(command->size(), 2 * p + 11) << p;
  }
}

TEST(BackupRefusedTest, ALastNameOfFewerThanFourCharactersIsRefused) {
  // Wherever the path ends: in a name, or in separators that leave none.
  const struct {
    const char* path;
    bool refused;
  } kCases[] = {
      {"BBS/ABCD", false},   {"BBS\\ABCD", false}, {"BBS//ABCD", false},
      {"/BBS/USERS", false}, {"BBS/DB", true},     {"BBS\\DB", true},
      {"BBS/", true},        {"BBS\\", true},      {"BBS//", true},
      {"ABCDEF/.", true},
  };
  const OptionRow* const clear = FindOption("-CS");
  ASSERT_NE(clear, nullptr);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    FakeSystem system;
    ConsoleWriter out(system);
    const bool refused = BackupRefused(
        system, out, Invocation{MakeCommandPath(c.path, 1), *clear});
    out.Flush();
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(system.output.find("Illegal function call") != std::string::npos,
              c.refused)
        << system.output;
  }
}

}  // namespace
}  // namespace nicktool
