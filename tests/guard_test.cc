// SPDX-License-Identifier: MIT
// Whole-program tests of the safeguards on the in-memory system: the backup
// made before any clearing option, its refusals, the run-time failure report
// and the clear-all abort window with a scripted keyboard and clock.
#include <gtest/gtest.h>

#include <new>
#include <optional>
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
  return StepOf(fake.log, OpKind::kAsFile, file) > 0;
}

bool Copied(const FakeSystem& fake) {
  return StepOf(fake.log, OpKind::kCreate) > 0;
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

    // Nothing follows the warning and its empty line, and all of it was
    // out before the keyboard was first looked at.
    EXPECT_EQ(AfterBanner(run.fake.output), kClearAllWarning);
    ASSERT_TRUE(run.fake.output_at_first_poll.has_value());
    EXPECT_EQ(*run.fake.output_at_first_poll, run.fake.output);
    // The program ends when the key comes, not when the window runs out.
    EXPECT_EQ(run.fake.now_ns, c.key.at_ns);
    EXPECT_FALSE(Walked(run.fake.log, "USER.BBS"));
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
    ASSERT_TRUE(run.fake.output_at_first_poll.has_value());
    EXPECT_EQ(AfterBanner(*run.fake.output_at_first_poll), kClearAllWarning);
    EXPECT_NE(after.find("Found 2 aliases out of a total of 3 users and "
                         "cleared 2 aliases.\r\n"),
              std::string::npos)
        << after;
    EXPECT_TRUE(Walked(run.fake.log, "USER.BBS"));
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

TEST(AbortWindowTest, LastsOneHundredAndEightyTwoTicksOfThePcClock) {
  // 182 ticks at 18.2065 a second: 9.99643 s, not 10 s.
  const struct {
    int64_t key_at_ns;
    bool aborts;
  } kCases[] = {
      {9'996'429'000, true},   // just inside the window
      {9'996'431'000, false},  // just after it: the aliases are cleared
      {10'000'000'000, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key_at_ns);
    ClearAllRun run(/*stdin_redirected=*/false);
    run.fake.keys.push_back({c.key_at_ns, KeyPoll::kKey});
    run.Run();
    EXPECT_EQ(run.fake.output.find("cleared 2 aliases") == std::string::npos,
              c.aborts);
  }
}

TEST(AbortWindowTest, AStopInTheWindowStartsItAgainWhole) {
  constexpr int64_t kSecond = 1'000'000'000;
  // Stopped 3 s in for 12 s: the window opens again at 15 s.
  const int64_t resumed = 15 * kSecond;
  const struct {
    const char* what;
    std::optional<int64_t> key_at_ns;
    bool aborts;
  } kCases[] = {
      {"no key: cleared a whole window after the resume", std::nullopt, false},
      {"a key 9 s after the resume", resumed + 9 * kSecond, true},
      {"a key just after the resume", resumed + kPollWaitNs, true},
  };
  for (const bool redirected : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.what) +
                   (redirected ? ", redirected" : ", terminal"));
      ClearAllRun run(redirected);
      run.fake.stops.push_back({3 * kSecond, 12 * kSecond});
      if (c.key_at_ns) run.fake.keys.push_back({*c.key_at_ns, KeyPoll::kKey});
      run.Run();
      EXPECT_TRUE(run.fake.stops.empty());
      // The warning is not printed again.
      EXPECT_EQ(run.fake.output.find(kClearAllWarning),
                run.fake.output.rfind(kClearAllWarning));
      if (c.aborts) {
        EXPECT_EQ(AfterBanner(run.fake.output), kClearAllWarning);
        EXPECT_EQ(run.fake.files["USER.BBS"].data, run.original);
      } else {
        EXPECT_NE(run.fake.output.find("cleared 2 aliases"), std::string::npos);
        EXPECT_GE(run.fake.now_ns, resumed + kAbortWindowNs);
        EXPECT_LE(run.fake.now_ns, resumed + kAbortWindowNs + kPollWaitNs);
      }
    }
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
    const auto stage = [&](FakeSystem& fake) {
      fake.command_line = std::string("C:\\BBS\\USER.BBS ") + c.code;
      fake.stdin_redirected = false;
      fake.AddFile("C:/BBS/USER.BBS", SampleUserFile());
    };
    FakeSystem fake;
    stage(fake);
    RunProgram(fake);

    EXPECT_EQ(Copied(fake), c.backup);
    // The keyboard as the copy's file is made, looked at in a second run.
    bool key_mode_at_copy = false;
    if (const int64_t create = StepOf(fake.log, OpKind::kCreate); create > 0) {
      FakeSystem again;
      stage(again);
      again.at_step[create] = [&](FakeSystem& s) {
        key_mode_at_copy = s.key_mode;
      };
      RunProgram(again);
    }
    EXPECT_EQ(key_mode_at_copy, c.warning);
    EXPECT_FALSE(fake.key_mode_at_finish);
    EXPECT_EQ(fake.files.count("C:/BBS/USER.BAK"), c.backup ? 1u : 0u);
    if (c.backup) {
      // The user file opened once, locked, then copied beside itself and
      // the copy renamed into place, all before the walk reads it.
      const int64_t open = StepOf(fake.log, OpKind::kAsFile, "C:/BBS/USER.BBS");
      const int64_t lock = StepOf(fake.log, OpKind::kLock, "C:/BBS/USER.BBS");
      const int64_t create =
          StepOf(fake.log, OpKind::kCreate, "C:/BBS/.nicktool-USER.BAK.tmp");
      const int64_t rename =
          StepOf(fake.log, OpKind::kRename, "C:/BBS/.nicktool-USER.BAK.tmp");
      const int64_t walk = WalkReadStep(fake.log, "C:/BBS/USER.BBS");
      ASSERT_LT(0, open);
      EXPECT_TRUE(fake.log[open - 1].for_writing);
      EXPECT_LT(open, lock);
      EXPECT_LT(lock, create);
      EXPECT_LT(create, rename);
      EXPECT_LT(rename, walk);
      EXPECT_EQ(fake.files["C:/BBS/USER.BAK"].data, SampleUserFile());
      EXPECT_TRUE(
          fake.OtherFiles({"C:/BBS/USER.BBS", "C:/BBS/USER.BAK"}).empty());
    }
    EXPECT_EQ(fake.output.find("WARNING:") != std::string::npos, c.warning);
    EXPECT_TRUE(Opened(fake, "C:/BBS/USER.BBS"));
  }
}

TEST(BackupRunTest, FailedCopyIsSilentAndLeavesTheOldBackup) {
  // Run by the superuser on a file of another user's and group, so the
  // copy is given both.
  const auto stage = [](FakeSystem& fake) {
    fake.command_line = "USER.BBS -CS";
    fake.current_user = 0;
    fake.groups = {{FakeSystem::kUser, {FakeSystem::kGroup}}};
    fake.AddFile("USER.BBS", SampleUserFile());
    fake.files["USER.BBS"].mode = 0664;
    fake.files["USER.BBS"].group = 2000;
    fake.AddFile("USER.BAK", "earlier backup");
  };
  FakeSystem reference;
  stage(reference);
  RunProgram(reference);
  EXPECT_EQ(reference.files["USER.BAK"].owner, FakeSystem::kUser);
  EXPECT_EQ(reference.files["USER.BAK"].group, 2000);
  EXPECT_EQ(reference.files["USER.BAK"].mode, 0664u);
  const int64_t create = StepOf(reference.log, OpKind::kCreate);
  const int64_t rename = StepOf(reference.log, OpKind::kRename);
  ASSERT_LT(1, create);
  ASSERT_LT(create, rename);

  // Each step of the copy in turn, from the new file to its rename.
  int still_copied = 0;
  for (int64_t step = create; step <= rename; ++step) {
    const Op& failed = reference.log[step - 1];
    SCOPED_TRACE(failed.Text());
    FakeSystem fake;
    stage(fake);
    fake.FailAt(step);
    RunProgram(fake);
    EXPECT_EQ(fake.output, reference.output);
    EXPECT_EQ(fake.files["USER.BBS"].data, reference.files["USER.BBS"].data);
    // Nothing of the copy is left beside them.
    for (const std::string& left : fake.OtherFiles({"USER.BBS", "USER.BAK"})) {
      EXPECT_EQ(fake.files[left].data, "") << left;
    }
    EXPECT_EQ(fake.open_handles, 0);
    // A copy that cannot be given the user file's owner stays the running
    // user's; one that cannot be given its group or its access list (the
    // user file's unread, or the copy's not set) is made with fewer rights;
    // one that cannot be locked (a file system without the lock) is made
    // unlocked. Any other failure leaves no copy.
    const struct {
      OpKind step;
      unsigned mode;
    } kStillCopied[] = {{OpKind::kOwner, 0664},
                        {OpKind::kGroup, 0604},
                        {OpKind::kReadAcl, 0600},
                        {OpKind::kCopyAcl, 0600},
                        {OpKind::kLock, 0664}};
    // A mount that cannot be read is judged as on no /proc: the copy's own
    // name may then be taken for a mount point, and the copy goes.
    if (failed.kind == OpKind::kMount) {
      EXPECT_TRUE(fake.files["USER.BAK"].data == "earlier backup" ||
                  fake.files["USER.BAK"].data == SampleUserFile());
      continue;
    }
    bool copied = false;
    for (const auto& c : kStillCopied) {
      if (failed.kind != c.step) continue;
      copied = true;
      ++still_copied;
      EXPECT_EQ(fake.files["USER.BAK"].data, SampleUserFile());
      EXPECT_EQ(fake.files["USER.BAK"].mode, c.mode);
    }
    if (!copied) {
      EXPECT_EQ(fake.files["USER.BAK"].data, "earlier backup");
    }
  }
  EXPECT_EQ(still_copied, 5);
}

TEST(BackupRunTest, MissingUserFileGivesTheNotFoundMessageWithNoCopy) {
  FakeSystem fake;
  fake.command_line = "USER.BBS -CS";
  RunProgram(fake);
  EXPECT_FALSE(Copied(fake));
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
      {"U.B", "-CS", true},
      {"U.B", "-C", true},
      {path57, "-CS", true},
      {path57, "-LSC", true},
      {path56, "-CS", false},
      {"ABCD", "-CS", false},
      {path57, "-L", false},
      {"U.B", "-SW", false},
      // A last name of fewer than four characters would put the backup in
      // the directory above, whatever the length of the whole path.
      {"BBS\\DB", "-CS", true},
      {"BBS/DB", "-C", true},
      {"BBS\\BBS\\U", "-LSC", true},
      {"BBS/DB", "-L", false},
      {"BBS/ABCD", "-CS", false},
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
      EXPECT_TRUE(fake.log.empty());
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

TEST(BackupRunTest, RunningOutOfMemoryGivesTheReportAndWritesNothing) {
  // The allocation fails as the copy is about to make its file.
  FakeSystem fake;
  fake.command_line = "USER.BBS -LSC";
  fake.AddFile("USER.BBS", SampleUserFile());
  fake.AddFile("USER.BAK", "earlier backup");
  FakeSystem reference = FakeSystem();
  reference.command_line = fake.command_line;
  reference.AddFile("USER.BBS", SampleUserFile());
  RunProgram(reference);
  ASSERT_TRUE(Walked(reference.log, "USER.BBS"));
  fake.at_step[StepOf(reference.log, OpKind::kCreate)] = [](FakeSystem&) {
    throw std::bad_alloc();
  };
  EXPECT_EQ(RunProgram(fake), 0);
  EXPECT_TRUE(
      std::regex_match(AfterBanner(fake.output), ReportLine("Out of memory")))
      << fake.output;
  EXPECT_FALSE(Walked(fake.log, "USER.BBS"));
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_EQ(fake.files["USER.BAK"].data, "earlier backup");
  EXPECT_EQ(fake.finish_calls, 1);
  EXPECT_EQ(fake.open_handles, 0);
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
    if (prompt) {
      // The prompt is on the screen while the key is awaited; only the
      // final line end comes after it.
      ASSERT_TRUE(fake.output_at_any_key_wait.has_value());
      EXPECT_EQ(*fake.output_at_any_key_wait + "\r\n", fake.output);
    }
    EXPECT_FALSE(fake.key_mode_at_finish);
    EXPECT_TRUE(fake.log.empty());
  }
}

}  // namespace
}  // namespace nicktool
