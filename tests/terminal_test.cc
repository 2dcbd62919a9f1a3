// SPDX-License-Identifier: MIT
// The real binary in a pseudo-terminal: the abort window's keys, the
// terminal's settings after every run, the failure report's wait for a key,
// how bytes from the user file show on the screen, and the line width.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/pty_session.h"
#include "support/record_builder.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

constexpr int kTimeoutMs = 5000;
constexpr std::string_view kWarningEnd =
    "you now have 10 seconds to press any key to abort.";

// The output with the terminal's carriage returns taken out, so each line
// ends in a single "\n".
std::string Lines(const std::string& output) {
  std::string lines = output;
  lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
  return lines;
}

// What follows the four banner lines of `lines`.
std::string AfterBanner(const std::string& lines) {
  size_t at = 0;
  for (int line = 0; line < 4; ++line) {
    at = lines.find('\n', at);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no banner in: " << lines;
      return "";
    }
    ++at;
  }
  return lines.substr(at);
}

// `shown` (which takes `cells` columns on the screen) padded with blanks to
// `width` columns.
std::string Column(const std::string& shown, size_t cells, size_t width) {
  return shown + std::string(width - cells, ' ');
}

bool KeyMode(const termios& t) { return (t.c_lflag & ICANON) == 0; }

class TerminalTest : public ::testing::Test {
 protected:
  std::string UserFile() const { return dir_.Join("USER.BBS"); }
  std::string BackupFile() const { return dir_.Join("USER.BAK"); }
  PtyOptions Options() const {
    PtyOptions options;
    options.cwd = dir_.path();
    return options;
  }

  TempDir dir_;
  const std::string users_ =
      BuildRecord({.name = "JOHN DOE", .alias = "JD"}) +
      BuildRecord({.name = "MARY ROE", .alias = "MARY ROE"});
};

TEST_F(TerminalTest, AnyKeyInTheWindowAbortsAndIsTakenWhole) {
  const struct {
    const char* what;
    std::string bytes;
  } kKeys[] = {
      {"a letter", "x"},
      {"Ctrl-C", "\x03"},
      {"an arrow key", "\x1b[A"},
  };
  for (const auto& key : kKeys) {
    SCOPED_TRACE(key.what);
    WriteFileBytes(UserFile(), users_);
    std::remove(BackupFile().c_str());
    PtySession session(NicktoolBinary(), {"USER.BBS", "-C"}, Options());
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitForOutput(kWarningEnd, kTimeoutMs))
        << session.output();
    // Keys are read one by one only while the window is open; a key typed
    // before that would be a line's first byte (or, for Ctrl-C, a signal).
    ASSERT_TRUE(session.WaitForSettings(KeyMode, kTimeoutMs));
    session.Send(key.bytes);
    // Well within the ten seconds: the key ended the program.
    ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
    EXPECT_EQ(session.exit_status(), 0);

    // Nothing follows the warning and its empty line: no echo, no listing.
    const std::string lines = Lines(session.output());
    EXPECT_TRUE(lines.ends_with(std::string(kWarningEnd) + "\n\n")) << lines;
    EXPECT_EQ(ReadFileBytes(UserFile()), users_);
    EXPECT_EQ(ReadFileBytes(BackupFile()), users_);
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial_settings()));
    // Every byte of the key was taken, so none reaches the shell after.
    EXPECT_EQ(session.TakeUnreadInput(), "");
  }
}

TEST_F(TerminalTest, FailureReportWaitsForAKey) {
  const std::string name = std::string(53, 'U') + ".BBS";  // 57 characters
  WriteFileBytes(dir_.Join(name), users_);
  PtySession session(NicktoolBinary(), {name, "-CS"}, Options());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(
      session.WaitForOutput("Hit any key to return to system", kTimeoutMs))
      << session.output();
  // It waits: still running a moment later.
  EXPECT_FALSE(session.WaitForExit(500));
  ASSERT_TRUE(session.WaitForSettings(KeyMode, kTimeoutMs));
  session.Send("\x1b[A");
  ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
  EXPECT_EQ(session.exit_status(), 0);

  const std::string after = AfterBanner(Lines(session.output()));
  EXPECT_TRUE(std::regex_match(
      after, std::regex("\nIllegal function call in line No line number in "
                        "module NICKTOOL at address [0-9A-F]{4}:[0-9A-F]{4}\n"
                        "\nHit any key to return to system\n")))
      << after;
  EXPECT_EQ(ReadFileBytes(dir_.Join(name)), users_);
  EXPECT_FALSE(FileExists(dir_.Join(std::string(53, 'U') + ".BAK")));
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial_settings()));
  EXPECT_EQ(session.TakeUnreadInput(), "");
}

TEST_F(TerminalTest, ListingShowsEveryByteAsAGlyph) {
  WriteFileBytes(UserFile(),
                 BuildRecord({.name = "JOHN DOE", .alias = "JD"}) +
                     BuildRecord({.name = "ERASER", .alias = "\x1b[2J"}) +
                     BuildRecord({.name = "HIGH", .alias = "\x84\x01\xDB"}));
  const struct {
    const char* locale;
    const char* sharp_s;     // byte 0xE1
    const char* escape;      // byte 0x1B
    const char* high_bytes;  // bytes 0x84, 0x01, 0xDB
  } kCases[] = {
      {"C.UTF-8", "\xC3\x9F", "\xE2\x86\x90",
       "\xC3\xA4\xE2\x98\xBA\xE2\x96\x88"},
      {"C", "?", "?", "???"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    PtyOptions options = Options();
    options.env = {std::string("LANG=") + c.locale,
                   std::string("LC_ALL=") + c.locale, "TERM=dumb"};
    PtySession session(NicktoolBinary(), {"USER.BBS", "-L"}, options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
    const std::string lines = Lines(session.output());

    EXPECT_NE(lines.find(std::string("\nNICKTOOL 0.07") + c.sharp_s +
                         ":  A Program to List/Clear Aliases from USER.BBS\n"),
              std::string::npos)
        << lines;
    // Each NUL shows as a blank cell, so the alias column starts at column
    // 42 (6 + 36) and the line is 70 columns wide.
    const std::string expected =
        "User: " + Column("JOHN DOE", 8, 36) + "Alias: " + Column("JD", 2, 21) +
        "\n" + "User: " + Column("ERASER", 6, 36) +
        "Alias: " + Column(std::string(c.escape) + "[2J", 4, 21) + "\n" +
        "User: " + Column("HIGH", 4, 36) +
        "Alias: " + Column(c.high_bytes, 3, 21) +
        "\n\nFound 3 aliases out of a total of 3 users.\n";
    EXPECT_TRUE(lines.ends_with(expected)) << lines;
    // No byte from the user file reaches the terminal as a control byte.
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos);
  }
}

TEST_F(TerminalTest, LineWidthIsTheTerminals) {
  // "I don't understand -XYZ" is 23 columns; the last item is 30 more.
  const struct {
    unsigned short columns;
    bool broken;
  } kCases[] = {{40, true}, {52, true}, {53, false}, {80, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.columns);
    PtyOptions options = Options();
    options.columns = c.columns;
    PtySession session(NicktoolBinary(), {"USER.BBS", "-XYZ"}, options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
    EXPECT_EQ(AfterBanner(Lines(session.output())),
              std::string("I don't understand -XYZ") + (c.broken ? "\n" : "") +
                  ".  Type 'NICKTOOL ?' for help.\n\n");
  }
}

// The one test that sits out the whole window.
TEST_F(TerminalTest, NoKeyClearsEveryAliasWhenTheWindowRunsOut) {
  WriteFileBytes(UserFile(), users_);
  PtySession session(NicktoolBinary(), {"USER.BBS", "-C"}, Options());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitForOutput(kWarningEnd, kTimeoutMs));
  // A few seconds in, the window is still open and nothing is cleared.
  EXPECT_FALSE(session.WaitForExit(3000));
  EXPECT_EQ(ReadFileBytes(UserFile()), users_);
  ASSERT_TRUE(session.WaitForExit(20000)) << session.output();
  EXPECT_EQ(session.exit_status(), 0);

  const std::string lines = Lines(session.output());
  EXPECT_NE(lines.find("Found 2 aliases out of a total of 2 users and "
                       "cleared 2 aliases.\n"),
            std::string::npos)
      << lines;
  const std::string data = ReadFileBytes(UserFile());
  ASSERT_EQ(data.size(), users_.size());
  for (size_t record = 0; record < 2; ++record) {
    EXPECT_EQ(data.substr(record * 180 + 72, 20), std::string(20, '\0'));
  }
  EXPECT_EQ(ReadFileBytes(BackupFile()), users_);
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial_settings()));
}

}  // namespace
}  // namespace nicktool
