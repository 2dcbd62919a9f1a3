// SPDX-License-Identifier: MIT
// The real binary in a pseudo-terminal: the abort window's keys, the
// terminal's settings after every run, the failure report's wait for a key,
// how bytes from the user file show on the screen, and the line width.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/monotonic_clock.h"
#include "support/program_texts.h"
#include "support/pty_session.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// A passing test never waits it out.
constexpr int kTimeoutMs = kGuardMs;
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
      {"a letter", "x"},  {"Ctrl-C", "\x03"},         {"Ctrl-\\", "\x1c"},
      {"Ctrl-Z", "\x1a"}, {"an arrow key", "\x1b[A"},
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

TEST_F(TerminalTest, KeyTypedDuringTheBackupCopyAbortsClearAll) {
  // A user file large enough that its copy takes a while.
  const std::string big = PatternedUserFile({.count = 200'000,
                                             .other_every = 1,
                                             .other_prefix = "X",
                                             .other_numbered = false});
  WriteFileBytes(UserFile(), big);
  // The backup appears only when its copy is done, so a key sent while it
  // is still missing was typed during the copy (or before it). The outcome
  // is the same for a key typed later; on a busy machine that may happen,
  // and the try is checked in full and made again.
  bool during_copy = false;
  for (int attempt = 0; attempt < 5 && !during_copy; ++attempt) {
    SCOPED_TRACE(::testing::Message() << "attempt " << attempt);
    std::remove(BackupFile().c_str());
    PtySession session(NicktoolBinary(), {"USER.BBS", "-C"}, Options());
    ASSERT_TRUE(session.started());
    // Keys are read one by one from before the copy.
    ASSERT_TRUE(session.WaitForSettings(KeyMode, kTimeoutMs));
    session.Send("\x03");
    during_copy = !FileExists(BackupFile());
    // The Ctrl-C was kept for the window, which ends at once.
    ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
    EXPECT_EQ(session.exit_status(), 0);
    const std::string lines = Lines(session.output());
    EXPECT_TRUE(lines.ends_with(std::string(kWarningEnd) + "\n\n")) << lines;
    EXPECT_EQ(ReadFileBytes(UserFile()), big);
    EXPECT_EQ(ReadFileBytes(BackupFile()), big);
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial_settings()));
    EXPECT_EQ(session.TakeUnreadInput(), "");
  }
  EXPECT_TRUE(during_copy) << "no try typed its key during the copy";
}

TEST_F(TerminalTest, KeyAfterAStopAndResumeInTheWindowStillAborts) {
  WriteFileBytes(UserFile(), users_);
  PtySession session(NicktoolBinary(), {"USER.BBS", "-C"}, Options());
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.WaitForOutput(kWarningEnd, kTimeoutMs));
  ASSERT_TRUE(session.WaitForSettings(KeyMode, kTimeoutMs));
  // The stop a Ctrl-Z or `kill -TSTP` gives; SIGSTOP, because the child
  // leads its own session here, where the kernel drops SIGTSTP. While it is
  // stopped the "shell" takes the terminal back into line mode; `fg` sends
  // SIGCONT.
  kill(session.pid(), SIGSTOP);
  // Stopped for certain before the "shell" acts (a SIGCONT sent first would
  // cancel the stop still pending).
  siginfo_t stopped{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(session.pid()), &stopped,
                   WSTOPPED | WNOWAIT),
            0);
  session.SetSettings(session.initial_settings());
  kill(session.pid(), SIGCONT);
  ASSERT_TRUE(session.WaitForSettings(KeyMode, kTimeoutMs))
      << "single keys are not read again after the resume";
  session.Send("x");
  ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
  EXPECT_EQ(session.exit_status(), 0);
  const std::string lines = Lines(session.output());
  EXPECT_TRUE(lines.ends_with(std::string(kWarningEnd) + "\n\n")) << lines;
  EXPECT_EQ(ReadFileBytes(UserFile()), users_);
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial_settings()));
}

TEST_F(TerminalTest, FailureReportWaitsForAKey) {
  // The program pauses this long after the prompt before it drops the keys
  // typed so far.
  constexpr int64_t kPauseMs = 200;
  const std::string name = std::string(53, 'U') + ".BBS";  // 57 characters
  const struct {
    const char* code;
    const char* what;
  } kCases[] = {
      // Single keys begin after the prompt: the key comes in the pause.
      {"-CS", "a key typed during the pause"},
      // Single keys begin at dispatch: the key comes before the pause,
      // while the prompt's line is being written.
      {"-C", "a key typed before the pause"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A key is known to come before the pause ends when it was sent within
    // kPauseMs of the last look that found the terminal still in line mode.
    // A busy machine may hold the test back longer; such a try proves
    // nothing and is made again.
    bool proven = false;
    for (int attempt = 0; attempt < 5 && !proven; ++attempt) {
      SCOPED_TRACE(::testing::Message() << "attempt " << attempt);
      WriteFileBytes(dir_.Join(name), users_);
      PtySession session(NicktoolBinary(), {name, c.code}, Options());
      ASSERT_TRUE(session.started());
      int64_t line_mode_at = -1;
      ASSERT_TRUE(session.WaitForSettings(KeyMode, kTimeoutMs, &line_mode_at))
          << session.output();
      session.Send("x");
      proven = line_mode_at >= 0 && MonotonicMs() < line_mode_at + kPauseMs;
      const bool ended_by_first_key = session.WaitForExit(700);
      if (!proven && ended_by_first_key) continue;
      // The key typed so far was dropped, so it still waits a moment later.
      EXPECT_FALSE(ended_by_first_key);
      if (ended_by_first_key) break;
      session.Send("\x1b[A");
      ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
      EXPECT_EQ(session.exit_status(), 0);

      const std::string after = AfterBanner(Lines(session.output()));
      EXPECT_TRUE(std::regex_match(
          after,
          std::regex(RunFailureReportPattern("Illegal function call", "\n") +
                     "\n" + std::string(kAnyKeyPrompt) + "\n")))
          << after;
      EXPECT_EQ(ReadFileBytes(dir_.Join(name)), users_);
      EXPECT_FALSE(FileExists(dir_.Join(std::string(53, 'U') + ".BAK")));
      EXPECT_TRUE(SameSettings(session.Settings(), session.initial_settings()));
      EXPECT_EQ(session.TakeUnreadInput(), "");
    }
    EXPECT_TRUE(proven) << "no try sent its key in time";
  }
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

TEST_F(TerminalTest, LineWidthIsTheTerminalsUnlessOutputIsRedirected) {
  // "I don't understand " is 19 columns and the last item 30: -XYZ makes 23
  // and 53 in all, a 20-letter code 39 and 69, a 40-letter one 59 and 89.
  // Output redirected to a file from the terminal is 80 columns wide,
  // whatever the terminal's.
  const std::string code20 = "-" + std::string(19, 'Q');
  const std::string code40 = "-" + std::string(39, 'Q');
  const struct {
    unsigned short columns;
    bool redirected;
    std::string code;
    bool broken;
  } kCases[] = {
      {40, false, "-XYZ", true},  {52, false, "-XYZ", true},
      {53, false, "-XYZ", false}, {80, false, "-XYZ", false},
      {40, true, "-XYZ", false},  {60, true, code20, false},
      {100, true, code40, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.columns << " columns, redirected "
                                      << c.redirected << ", " << c.code);
    PtyOptions options = Options();
    options.columns = c.columns;
    const std::string saved = dir_.Join("saved.txt");
    std::remove(saved.c_str());
    // The shell sends standard output to a file and runs the program with
    // the terminal still its controlling one.
    std::vector<std::string> shell = {"-c", "exec \"$@\" >saved.txt", "sh"};
    for (const std::string& word : NicktoolCommand()) shell.push_back(word);
    shell.insert(shell.end(), {"USER.BBS", c.code});
    PtySession session =
        c.redirected
            ? PtySession("/bin/sh", shell, options)
            : PtySession(NicktoolBinary(), {"USER.BBS", c.code}, options);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
    EXPECT_EQ(AfterBanner(Lines(c.redirected ? ReadFileBytes(saved)
                                             : session.output())),
              "I don't understand " + c.code + (c.broken ? "\n" : "") +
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
  ASSERT_TRUE(session.WaitForExit(kTimeoutMs)) << session.output();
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
