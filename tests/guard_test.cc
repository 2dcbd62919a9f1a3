// SPDX-License-Identifier: MIT
// Whole-program tests of the safeguards on the in-memory system: the backup
// made before any clearing option, its refusals, the run-time failure report
// and the clear-all abort window with a scripted keyboard and clock.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "cli/run.h"
#include "guard/abort_window.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

bool Opened(const FakeSystem& fake, const std::string& file) {
  for (const std::string& op : fake.operations) {
    if (op.rfind("open " + file, 0) == 0) return true;
  }
  return false;
}

bool Copied(const FakeSystem& fake) {
  for (const std::string& op : fake.operations) {
    if (op.rfind("copy-", 0) == 0) return true;
  }
  return false;
}

// The report line for `message` with any address in it, as a pattern.
std::regex ReportLine(const std::string& message) {
  return std::regex(RunFailureReportPattern(message));
}

struct ClearAllRun {
  FakeSystem fake;
  std::string original = SampleUserFile();

  explicit ClearAllRun(bool stdin_redirected = true) {
    fake.command_line = "USER.BBS -C";
    fake.stdin_redirected = stdin_redirected;
    fake.AddFile("USER.BBS", original);
  }
  void Run() { EXPECT_EQ(RunProgram(fake), 0); }
};

TEST(AbortWindowTest, KeyWithinTheWindowAbortsWithNothingWritten) {
  const struct {
    const char* what;
    FakeSystem::KeyEvent key;
    bool stdin_redirected;
  } kCases[] = {
      {"key waiting when the window opens", {0, KeyPoll::kKey}, false},
      {"key at the last moment", {kAbortWindowNs - 1, KeyPoll::kKey}, false},
      {"key halfway, terminal", {kAbortWindowNs / 2, KeyPoll::kKey}, false},
      {"byte of redirected input", {kAbortWindowNs / 2, KeyPoll::kKey}, true},
      {"end of redirected input", {0, KeyPoll::kEndOfInput}, true},
      {"input ends during the window",
       {kAbortWindowNs / 3, KeyPoll::kEndOfInput},
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ClearAllRun run(c.stdin_redirected);
    run.fake.keys.push_back(c.key);
    run.Run();

    // Nothing follows the warning and its empty line.
    EXPECT_EQ(AfterBanner(run.fake.output), kClearAllWarning);
    // The program ends when the key comes, not when the window runs out.
    EXPECT_EQ(run.fake.now_ns, c.key.at_ns);
    EXPECT_FALSE(Opened(run.fake, "USER.BBS"));
    EXPECT_TRUE(run.fake.writes.empty());
    EXPECT_EQ(run.fake.files["USER.BBS"].data, run.original);
    // The backup was made before the window opened.
    ASSERT_EQ(run.fake.files.count("USER.BAK"), 1u);
    EXPECT_EQ(run.fake.files["USER.BAK"].data, run.original);
    EXPECT_FALSE(run.fake.key_mode_at_finish);
    EXPECT_EQ(run.fake.key_mode_entries, c.stdin_redirected ? 0 : 1);
    EXPECT_EQ(run.fake.finish_calls, 1);
  }
}

TEST(AbortWindowTest, NoKeyUntilExpiryClearsEveryAlias) {
  const struct {
    const char* what;
    bool with_late_key;
  } kCases[] = {
      {"no key at all", false},
      {"a key just after the window closed", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ClearAllRun run(/*stdin_redirected=*/false);
    if (c.with_late_key) {
      run.fake.keys.push_back({kAbortWindowNs + kPollWaitNs, KeyPoll::kKey});
    }
    run.Run();

    const std::string after = AfterBanner(run.fake.output);
    ASSERT_EQ(after.rfind(kClearAllWarning, 0), 0u) << after;
    EXPECT_NE(after.find("Found 2 aliases out of a total of 3 users and "
                         "cleared 2 aliases.\r\n"),
              std::string::npos)
        << after;
    // The window lasts its full length and the wait does not overshoot it.
    EXPECT_GE(run.fake.now_ns, kAbortWindowNs);
    EXPECT_LE(run.fake.now_ns, kAbortWindowNs + kPollWaitNs);
    const std::string& data = run.fake.files["USER.BBS"].data;
    for (int record = 0; record < 3; ++record) {
      EXPECT_EQ(data.substr(record * 180 + 72, 20), std::string(20, '\0'))
          << "record " << record;
    }
    // The key poll is over before the scan starts and stays over.
    EXPECT_FALSE(run.fake.key_mode_at_finish);
    EXPECT_EQ(run.fake.key_mode_entries, 1);
    ASSERT_EQ(run.fake.files.count("USER.BAK"), 1u);
    EXPECT_EQ(run.fake.files["USER.BAK"].data, run.original);
  }
}

TEST(AbortWindowTest, MissingUserFileIsReportedAfterTheWindow) {
  FakeSystem fake;
  fake.command_line = "USER.BBS -C";
  RunProgram(fake);
  EXPECT_EQ(AfterBanner(fake.output),
            std::string(kClearAllWarning) + NotFoundMessage("USER.BBS"));
  EXPECT_GE(fake.now_ns, kAbortWindowNs);
}

TEST(BackupRunTest, ClearingCodesBackUpAndOnlyClearAllWarns) {
  // On a terminal keyboard. Under the code with the window, keys are read
  // one by one from before the copy, so one typed during it is kept for
  // the window.
  const struct {
    const char* code;
    bool backup;
    bool warning;
  } kCases[] = {
      {"-C", true, true},    {"-CS", true, false}, {"-LSC", true, false},
      {"-SW", false, false}, {"-L", false, false}, {"-LS", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    FakeSystem fake;
    fake.command_line = std::string("C:\\BBS\\USER.BBS ") + c.code;
    fake.stdin_redirected = false;
    fake.AddFile("C:/BBS/USER.BBS", SampleUserFile());
    RunProgram(fake);

    EXPECT_EQ(Copied(fake), c.backup);
    EXPECT_EQ(fake.key_mode_at_copy, c.warning);
    EXPECT_FALSE(fake.key_mode_at_finish);
    EXPECT_EQ(fake.files.count("C:/BBS/USER.BAK"), c.backup ? 1u : 0u);
    if (c.backup) {
      // The editing lock, then the copy, before the user file is opened.
      ASSERT_GE(fake.operations.size(), 2u);
      EXPECT_EQ(fake.operations[0], "lock C:/BBS/USER.BBS");
      EXPECT_EQ(fake.operations[1], "copy-open C:/BBS/USER.BBS");
      EXPECT_EQ(fake.files["C:/BBS/USER.BAK"].data, SampleUserFile());
    }
    EXPECT_EQ(fake.output.find("WARNING:") != std::string::npos, c.warning);
    EXPECT_TRUE(Opened(fake, "C:/BBS/USER.BBS"));
  }
}

TEST(BackupRunTest, FailedCopyIsSilentAndLeavesTheOldBackup) {
  FakeSystem reference;
  reference.command_line = "USER.BBS -CS";
  reference.AddFile("USER.BBS", SampleUserFile());
  RunProgram(reference);

  // Each step of the copy in turn: open, create, read, write, sync, rename
  // (after the editing lock, the run's first operation).
  for (int step = 2; step <= 7; ++step) {
    SCOPED_TRACE("copy step " + std::to_string(step));
    FakeSystem fake;
    fake.command_line = "USER.BBS -CS";
    fake.AddFile("USER.BBS", SampleUserFile());
    fake.AddFile("USER.BAK", "earlier backup");
    fake.fail_at = step;
    RunProgram(fake);
    EXPECT_EQ(fake.output, reference.output);
    EXPECT_EQ(fake.files["USER.BAK"].data, "earlier backup");
    EXPECT_EQ(fake.files["USER.BBS"].data, reference.files["USER.BBS"].data);
  }
}

TEST(BackupRunTest, MissingUserFileGivesTheNotFoundMessageAfterTheCopy) {
  FakeSystem fake;
  fake.command_line = "USER.BBS -CS";
  RunProgram(fake);
  EXPECT_TRUE(Copied(fake));
  EXPECT_EQ(AfterBanner(fake.output), NotFoundMessage("USER.BBS"));
  EXPECT_EQ(fake.files.count("USER.BAK"), 0u);
}

TEST(BackupRunTest, PathLengthRefusalsComeBeforeTheUserFileIsTouched) {
  const std::string path56 = std::string(52, 'A') + ".BBS";
  const std::string path57 = std::string(53, 'A') + ".BBS";
  const struct {
    std::string path;
    const char* code;
    bool refused;
  } kCases[] = {
      {"U.B", "-CS", true},   {"U.B", "-C", true},    {path57, "-CS", true},
      {path57, "-LSC", true}, {path56, "-CS", false}, {"ABCD", "-CS", false},
      {path57, "-L", false},  {"U.B", "-SW", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path + " " + c.code);
    FakeSystem fake;
    fake.command_line = c.path + " " + c.code;
    fake.AddFile(c.path, SampleUserFile());
    RunProgram(fake);
    const std::string after = AfterBanner(fake.output);
    if (c.refused) {
      EXPECT_TRUE(std::regex_match(after, ReportLine("Illegal function call")))
          << after;
      EXPECT_TRUE(fake.operations.empty());
    } else {
      EXPECT_EQ(after.find("Illegal function call"), std::string::npos);
      EXPECT_TRUE(Opened(fake, c.path));
    }
  }
  // The shortest path that gives a backup name gives an empty stem.
  FakeSystem fake;
  fake.command_line = "ABCD -CS";
  fake.AddFile("ABCD", SampleUserFile());
  RunProgram(fake);
  ASSERT_EQ(fake.files.count(".BAK"), 1u);
  EXPECT_EQ(fake.files[".BAK"].data, SampleUserFile());
}

TEST(BackupRunTest, NoCopyBufferGivesOutOfMemory) {
  FakeSystem fake;
  fake.command_line = "USER.BBS -LSC";
  fake.AddFile("USER.BBS", SampleUserFile());
  fake.copy_out_of_memory = true;
  RunProgram(fake);
  EXPECT_TRUE(
      std::regex_match(AfterBanner(fake.output), ReportLine("Out of memory")))
      << fake.output;
  EXPECT_FALSE(Opened(fake, "USER.BBS"));
  EXPECT_TRUE(fake.writes.empty());
}

TEST(FailureReportTest, PromptsAndWaitsOnlyWhenNothingIsRedirected) {
  const std::string path57 = std::string(53, 'A') + ".BBS";
  const struct {
    bool stdin_redirected;
    bool stdout_redirected;
  } kCases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << "stdin redirected " << c.stdin_redirected
                 << ", stdout redirected " << c.stdout_redirected);
    FakeSystem fake;
    fake.command_line = path57 + " -CS";
    fake.stdin_redirected = c.stdin_redirected;
    fake.stdout_redirected = c.stdout_redirected;
    fake.AddFile(path57, SampleUserFile());
    RunProgram(fake);

    const bool prompt = !c.stdin_redirected && !c.stdout_redirected;
    const std::string after = AfterBanner(fake.output);
    const std::string report =
        "\r\nIllegal function call" + std::string(kRunFailureTail);
    ASSERT_EQ(after.rfind(report, 0), 0u) << after;
    const size_t line_end = after.find("\r\n", report.size());
    ASSERT_NE(line_end, std::string::npos);
    EXPECT_EQ(
        after.substr(line_end),
        prompt ? "\r\n\r\n" + std::string(kAnyKeyPrompt) + "\r\n" : "\r\n");
    EXPECT_EQ(fake.any_key_waits, prompt ? 1 : 0);
    EXPECT_FALSE(fake.key_mode_at_finish);
    EXPECT_TRUE(fake.operations.empty());
  }
}

}  // namespace
}  // namespace nicktool
