// SPDX-License-Identifier: MIT
// The real binary on real files, sent SIGHUP or SIGTERM at many moments of
// a "-SW" and a "-CS" run on a large file: every record is wholly edited or
// untouched, the listing names exactly the records edited, the run ends by
// the signal, and no temporary file is left. Also a signal ignored from the
// start (nohup), one in the abort window, and one while a read waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/monotonic_clock.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int kRecords = 20'000;
constexpr size_t kRecordSize = 180;
constexpr int kPoints = 12;

// Two records in three have an alias; one in three has its name as alias.
const std::string& LargeUserFile() {
  static const std::string data = PatternedUserFile(
      {.count = kRecords, .same_every = 3, .other_every = 3, .other_at = 1});
  return data;
}

struct CleanRun {
  std::string output;
  std::string user_file;
  int64_t duration_us = 0;
};

CleanRun RunClean(const std::string& code) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), LargeUserFile());
  const int64_t start = MonotonicUs();
  ChildProcess child(NicktoolBinary(), {"USER.BBS", code}, {.cwd = dir.path()});
  const RunResult result = child.Finish();
  CleanRun clean{result.out, ReadFileBytes(dir.Join("USER.BBS")),
                 MonotonicUs() - start};
  EXPECT_EQ(result.exit_status, 0);
  return clean;
}

class SignalPointsTest : public testing::TestWithParam<const char*> {};

TEST_P(SignalPointsTest, EveryRecordIsWhollyEditedOrUntouched) {
  const std::string code = GetParam();
  int cut_in_the_scan = 0;
  // The moments come from a timed clean run; on a busy machine a whole
  // round may miss the edits, so it is timed and swept again (at most three
  // rounds). Every run of every round is checked in full.
  for (int round = 0; round < 3 && cut_in_the_scan == 0; ++round) {
    const CleanRun clean = RunClean(code);
    ASSERT_NE(clean.user_file, LargeUserFile());
    for (int signo : {SIGHUP, SIGTERM}) {
      for (int point = 0; point < kPoints; ++point) {
        const int64_t delay_us = clean.duration_us * point / kPoints;
        SCOPED_TRACE(::testing::Message()
                     << "signal " << signo << " after " << delay_us << " us");
        TempDir dir;
        WriteFileBytes(dir.Join("USER.BBS"), LargeUserFile());
        ChildProcess child(NicktoolBinary(), {"USER.BBS", code},
                           {.cwd = dir.path()});
        child.ReadFor(static_cast<int>(delay_us / 1000));
        child.Signal(signo);
        const RunResult result = child.Finish();
        const std::string after = ReadFileBytes(dir.Join("USER.BBS"));

        if (result.signal == 0) {
          // The run was over before the signal came.
          EXPECT_EQ(result.exit_status, 0);
          EXPECT_EQ(result.out, clean.output);
          EXPECT_TRUE(after == clean.user_file);
          continue;
        }
        EXPECT_EQ(result.signal, signo);
        if (result.out == clean.output) {
          // The signal came while the closing lines were on their way out
          // (the test was not reading them): the run was whole, and then
          // ended by it.
          EXPECT_TRUE(after == clean.user_file);
          EXPECT_EQ(DirectoryEntries(dir.path()).size(),
                    code == "-SW" ? 1u : 2u);
          continue;
        }
        // A start of the clean run's output, with no closing lines: the
        // listing lines as far as the output took them (a line may be cut
        // where the reader stopped taking them).
        EXPECT_TRUE(clean.output.starts_with(result.out));
        EXPECT_EQ(result.out.find("Found "), std::string::npos);
        // Each record as it was or as the whole run leaves it, nothing
        // between; the records edited are the first ones of the clean run,
        // and the listing names them in order as far as it goes (a swap of
        // an alias equal to its name changes no byte, so those are not
        // counted either way).
        ASSERT_EQ(after.size(), LargeUserFile().size());
        std::vector<std::string> edited;
        std::set<std::string> unchanged_by_run;
        bool edits_ended = false;
        for (size_t at = 0; at < after.size(); at += kRecordSize) {
          const std::string before = LargeUserFile().substr(at, kRecordSize);
          const std::string record = after.substr(at, kRecordSize);
          const std::string name = before.substr(0, 36).c_str();
          if (before == clean.user_file.substr(at, kRecordSize)) {
            unchanged_by_run.insert(name);
            continue;
          }
          if (record == before) {
            edits_ended = true;
            continue;
          }
          EXPECT_EQ(record, clean.user_file.substr(at, kRecordSize)) << at;
          EXPECT_FALSE(edits_ended) << "an edit after an untouched record";
          edited.push_back(name);
        }
        std::vector<std::string> listed;
        for (const std::string& name : EditedNames(result.out)) {
          if (unchanged_by_run.count(name) == 0) listed.push_back(name);
        }
        ASSERT_LE(listed.size(), edited.size());
        EXPECT_TRUE(std::equal(listed.begin(), listed.end(), edited.begin()));
        if (!edited.empty() && after != clean.user_file) ++cut_in_the_scan;
        // No temporary file; a backup only whole, and only when the copy
        // was done, which it was before any edit.
        const std::set<std::string> entries = DirectoryEntries(dir.path());
        for (const std::string& name : entries) {
          EXPECT_TRUE(name == "USER.BBS" || name == "USER.BAK") << name;
        }
        if (entries.count("USER.BAK") != 0) {
          EXPECT_TRUE(ReadFileBytes(dir.Join("USER.BAK")) == LargeUserFile());
        } else {
          EXPECT_TRUE(edited.empty() || code == "-SW");
        }
      }
    }
  }
  // The moments are spread over the run, so some fall in the middle of the
  // edits.
  EXPECT_GT(cut_in_the_scan, 0);
}

INSTANTIATE_TEST_SUITE_P(WritingCodes, SignalPointsTest,
                         testing::Values("-SW", "-CS"), OptionCodeName());

TEST(SignalTest, HangUpIgnoredFromTheStartStaysIgnored) {
  const struct {
    bool ignored;
    int signal;  // how the run ends
  } kCases[] = {{true, 0}, {false, SIGHUP}};
  const std::string users = BuildRecord({.name = "JOHN DOE", .alias = "JD"});
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ignored ? "nohup" : "plain");
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), users);
    // In the abort window, whose key poll waits on an open, empty pipe.
    ChildProcess child(NicktoolBinary(), {"USER.BBS", "-C"},
                       {.cwd = dir.path(), .ignore_sighup = c.ignored});
    ASSERT_TRUE(child.WaitForOutput(kClearAllWarning));
    child.Signal(SIGHUP);
    // A run the signal ends may take a while to go on a busy machine; one
    // that ignores it is still there once the signal has come and gone.
    if (c.ignored) {
      ASSERT_TRUE(child.WaitUntilSignalTaken(SIGHUP));
    } else {
      child.WaitForEnd();
    }
    EXPECT_EQ(child.Running(), c.ignored);
    child.WriteInput("x");  // a key ends the window of a run still there
    const RunResult result = child.Finish();
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.exit_status, c.ignored ? 0 : -1);
    EXPECT_EQ(AfterBanner(result.out), kClearAllWarning);
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), users);
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), users);
  }
  // A whole edit run under nohup is not stopped by a hang-up.
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), LargeUserFile());
  const CleanRun clean = RunClean("-SW");
  ChildProcess child(NicktoolBinary(), {"USER.BBS", "-SW"},
                     {.cwd = dir.path(), .ignore_sighup = true});
  child.ReadFor(static_cast<int>(clean.duration_us / 2000));
  child.Signal(SIGHUP);
  const RunResult result = child.Finish();
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, clean.output);
  EXPECT_TRUE(ReadFileBytes(dir.Join("USER.BBS")) == clean.user_file);
}

TEST(SignalTest, AReadThatWaitsEndsByTheSignal) {
  // The kernel's log, /proc/kmsg, is a regular file whose reads wait for
  // the next message once what is there has been read: the listing's read
  // waits, and the signal must end it (the way a read of a network or FUSE
  // file that hangs would end).
  if (access("/proc/kmsg", R_OK) != 0) {
    GTEST_SKIP() << "/proc/kmsg cannot be read here (it needs the "
                    "superuser): no file whose reads wait";
  }
  for (const int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    ChildProcess child(NicktoolBinary(), {"/proc/kmsg", "-L"}, {});
    ASSERT_TRUE(child.WaitUntilAsleepIn("syslog"))
        << "the listing never waited in its read of the kernel's log";
    child.Signal(signo);
    const bool ended = child.WaitForEnd();
    EXPECT_TRUE(ended) << "the signal did not end the waiting read";
    if (!ended) child.Signal(SIGKILL);
    const RunResult result = child.Finish();
    if (!ended) continue;
    EXPECT_EQ(result.signal, signo);
    // The banner, and no message: the run did not take the end of the
    // read for a failure.
    EXPECT_EQ(AfterBanner(result.out), "");
  }
}

}  // namespace
}  // namespace nicktool
