// SPDX-License-Identifier: MIT
// The real binary on real files, sent the other signals that end a process
// (SIGUSR1, SIGALRM, SIGXCPU, a real-time one) in a large "-SW" run, two of
// them one after the other, SIGXCPU where a core file would be written, and
// a stop and resume in the clear-all abort window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "guard/abort_window.h"
#include "support/child_process.h"
#include "support/monotonic_clock.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int kRecords = 20'000;
constexpr size_t kRecordSize = 180;
constexpr int kPoints = 6;

// One record in two has an alias, never its name, so every swap changes
// the record.
const UserFilePattern& LargePattern() {
  static const UserFilePattern pattern{
      .count = kRecords, .other_every = 2, .other_at = 1};
  return pattern;
}
const std::string& LargeUserFile() {
  static const std::string data = PatternedUserFile(LargePattern());
  return data;
}

struct CleanRun {
  std::string output;
  std::string user_file;
  int64_t duration_us = 0;
};

CleanRun RunClean() {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), LargeUserFile());
  const int64_t start = MonotonicUs();
  ChildProcess child(NicktoolBinary(), {"USER.BBS", "-SW"},
                     {.cwd = dir.path()});
  const RunResult result = child.Finish();
  EXPECT_EQ(result.exit_status, 0);
  return {result.out, ReadFileBytes(dir.Join("USER.BBS")),
          MonotonicUs() - start};
}

// Checks a run `signals` were sent to against the clean run; true when it
// was cut in the middle of its edits.
bool CheckCutRun(const CleanRun& clean, const RunResult& result,
                 const std::string& after, int ending_signal) {
  if (result.signal == 0) {
    // Over before the signal came.
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, clean.output);
    EXPECT_TRUE(after == clean.user_file);
    return false;
  }
  EXPECT_EQ(result.signal, ending_signal);
  // The listing as far as the output took it once the signal had come (a
  // reader that takes nothing then gets nothing more).
  EXPECT_TRUE(clean.output.starts_with(result.out));
  if (result.out == clean.output) {
    EXPECT_TRUE(after == clean.user_file);
    return false;
  }
  EXPECT_EQ(result.out.find("Found "), std::string::npos);
  EXPECT_EQ(after.size(), LargeUserFile().size());
  if (after.size() != LargeUserFile().size()) return false;
  // The records swapped are the first ones, whole; the listing names them
  // in order as far as it goes.
  std::vector<std::string> edited;
  bool edits_ended = false;
  for (size_t at = 0; at < after.size(); at += kRecordSize) {
    const std::string before = LargeUserFile().substr(at, kRecordSize);
    const std::string record = after.substr(at, kRecordSize);
    if (record == before) {
      edits_ended =
          edits_ended || before != clean.user_file.substr(at, kRecordSize);
      continue;
    }
    EXPECT_EQ(record, clean.user_file.substr(at, kRecordSize)) << at;
    EXPECT_FALSE(edits_ended) << "an edit after an untouched record";
    edited.push_back(before.substr(0, 36).c_str());
  }
  const std::vector<std::string> listed = EditedNames(result.out);
  EXPECT_LE(listed.size(), edited.size());
  EXPECT_TRUE(listed.size() <= edited.size() &&
              std::equal(listed.begin(), listed.end(), edited.begin()));
  return !edited.empty() && after != clean.user_file;
}

struct EndingSignal {
  const char* name;
  int (*number)();
};

class EndingSignalTest : public testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignalTest, EndsTheRunLikeTermination) {
  const EndingSignal& s = GetParam();
  const int signo = s.number();
  int cut = 0;
  // As with SIGTERM, the moments come from a timed clean run, swept again
  // on a busy machine where a round missed the edits.
  for (int round = 0; round < 3 && cut == 0; ++round) {
    const CleanRun clean = RunClean();
    for (int point = 1; point < kPoints; ++point) {
      const int64_t delay_us = clean.duration_us * point / kPoints;
      SCOPED_TRACE(::testing::Message()
                   << s.name << " after " << delay_us << " us");
      TempDir dir;
      WriteFileBytes(dir.Join("USER.BBS"), LargeUserFile());
      ChildProcess child(NicktoolBinary(), {"USER.BBS", "-SW"},
                         {.cwd = dir.path()});
      child.ReadFor(static_cast<int>(delay_us / 1000));
      child.Signal(signo);
      const RunResult result = child.Finish();
      if (CheckCutRun(clean, result, ReadFileBytes(dir.Join("USER.BBS")),
                      signo)) {
        ++cut;
      }
      EXPECT_EQ(DirectoryEntries(dir.path()),
                std::set<std::string>{"USER.BBS"});
    }
  }
  EXPECT_GT(cut, 0);
}

INSTANTIATE_TEST_SUITE_P(
    OtherSignals, EndingSignalTest,
    // The real-time one is SIGRTMIN+2: qemu-user, which runs the cross
    // builds' tests, keeps the first two for itself, and one sent to an
    // emulated program ends the emulator instead.
    testing::Values(EndingSignal{"SIGUSR1", [] { return SIGUSR1; }},
                    EndingSignal{"SIGALRM", [] { return SIGALRM; }},
                    EndingSignal{"SIGXCPU", [] { return SIGXCPU; }},
                    EndingSignal{"SIGRTMIN2", [] { return SIGRTMIN + 2; }}),
    [](const testing::TestParamInfo<EndingSignal>& info) {
      return std::string(info.param.name);
    });

TEST(TwoSignalsTest, TheFirstOneEndsTheRun) {
  int cut = 0;
  for (int round = 0; round < 3 && cut == 0; ++round) {
    const CleanRun clean = RunClean();
    for (int point = 1; point < kPoints; ++point) {
      const int64_t delay_us = clean.duration_us * point / kPoints;
      SCOPED_TRACE(::testing::Message() << "after " << delay_us << " us");
      TempDir dir;
      WriteFileBytes(dir.Join("USER.BBS"), LargeUserFile());
      ChildProcess child(NicktoolBinary(), {"USER.BBS", "-SW"},
                         {.cwd = dir.path()});
      child.ReadFor(static_cast<int>(delay_us / 1000));
      child.Signal(SIGUSR1);
      child.Signal(SIGTERM);
      const RunResult result = child.Finish();
      if (CheckCutRun(clean, result, ReadFileBytes(dir.Join("USER.BBS")),
                      SIGUSR1)) {
        ++cut;
      }
    }
  }
  EXPECT_GT(cut, 0);
}

// The names in `dir` that a core dump would have.
std::vector<std::string> CoreFiles(const std::string& dir) {
  std::vector<std::string> cores;
  for (const std::string& name : DirectoryEntries(dir)) {
    if (name.starts_with("core")) cores.push_back(name);
  }
  return cores;
}

class CoreLimitRaised {
 public:
  CoreLimitRaised() {
    getrlimit(RLIMIT_CORE, &saved_);
    struct rlimit raised = {RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_CORE, &raised) != 0) {
      raised.rlim_cur = saved_.rlim_max;
      raised.rlim_max = saved_.rlim_max;
      setrlimit(RLIMIT_CORE, &raised);
    }
  }
  CoreLimitRaised(const CoreLimitRaised&) = delete;
  CoreLimitRaised& operator=(const CoreLimitRaised&) = delete;
  ~CoreLimitRaised() { setrlimit(RLIMIT_CORE, &saved_); }

 private:
  struct rlimit saved_ {};
};

TEST(CoreFileTest, CpuLimitSignalLeavesNoCoreFile) {
  // The children inherit a core limit that allows a dump; a program that
  // did not lower its own would leave one in its working directory.
  const CoreLimitRaised raised;
  {
    // A shell that says so once it runs in its directory, then becomes
    // sleep: the signal ends one of the two there.
    TempDir control;
    ChildProcess sleeper("/bin/sh", {"-c", "echo started; exec sleep 600"},
                         {.cwd = control.path()});
    ASSERT_TRUE(sleeper.WaitForOutput("started\n"));
    sleeper.Signal(SIGXCPU);
    const RunResult slept = sleeper.Finish();
    ASSERT_EQ(slept.signal, SIGXCPU);
    if (CoreFiles(control.path()).empty()) {
      GTEST_SKIP() << "this system writes no core file into the working "
                      "directory of a process SIGXCPU ends (see "
                      "/proc/sys/kernel/core_pattern), so none can be missed";
    }
  }
  const CleanRun clean = RunClean();
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), LargeUserFile());
  ChildProcess child(NicktoolBinary(), {"USER.BBS", "-SW"},
                     {.cwd = dir.path()});
  // The signal comes in the middle of the edits, however busy the machine:
  // while the run is held by its output, which nobody reads.
  ASSERT_TRUE(child.WaitUntilOutputStalls())
      << "the run was not held by its output";
  child.Signal(SIGXCPU);
  const RunResult result = child.Finish();
  EXPECT_TRUE(
      CheckCutRun(clean, result, ReadFileBytes(dir.Join("USER.BBS")), SIGXCPU));
  EXPECT_EQ(result.signal, SIGXCPU);
  EXPECT_TRUE(CoreFiles(dir.path()).empty());
  EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"USER.BBS"});
}

TEST(AbortWindowStopTest, TheWindowStartsAgainWholeAfterAResume) {
  // Two runs side by side, both stopped right after the warning for longer
  // than the window: until a third run, started once both were stopped,
  // has seen its own window run out. Then resumed, one gets no key and
  // clears everything a whole window after the resume; the other gets a
  // key halfway through the window that started again, and clears nothing.
  // A run that counted the time it was stopped clears at once.
  const std::string users =
      PatternedUserFile({.count = 10, .other_every = 2, .other_at = 0});
  TempDir quiet_dir, keyed_dir;
  WriteFileBytes(quiet_dir.Join("USER.BBS"), users);
  WriteFileBytes(keyed_dir.Join("USER.BBS"), users);
  ChildProcess quiet(NicktoolBinary(), {"USER.BBS", "-C"},
                     {.cwd = quiet_dir.path()});
  ChildProcess keyed(NicktoolBinary(), {"USER.BBS", "-C"},
                     {.cwd = keyed_dir.path()});
  ASSERT_TRUE(quiet.WaitForOutput(kClearAllWarning));
  quiet.Signal(SIGSTOP);
  ASSERT_TRUE(keyed.WaitForOutput(kClearAllWarning));
  keyed.Signal(SIGSTOP);
  {
    TempDir timer_dir;
    WriteFileBytes(timer_dir.Join("USER.BBS"), users);
    ChildProcess timer(NicktoolBinary(), {"USER.BBS", "-C"},
                       {.cwd = timer_dir.path()});
    ASSERT_TRUE(timer.WaitForOutput("User: ")) << timer.output();
  }
  EXPECT_EQ(ReadFileBytes(quiet_dir.Join("USER.BBS")), users);
  quiet.Signal(SIGCONT);
  keyed.Signal(SIGCONT);
  const int64_t resumed = MonotonicMs();
  constexpr int kWindowMs = static_cast<int>(kAbortWindowNs / 1'000'000);
  keyed.ReadFor(kWindowMs / 2);
  keyed.WriteInput("x");

  ASSERT_TRUE(quiet.WaitForOutput("User: ")) << quiet.output();
  const int64_t cleared_after = MonotonicMs() - resumed;
  EXPECT_GE(cleared_after, kWindowMs - 100);
  const RunResult quiet_end = quiet.Finish();
  EXPECT_EQ(quiet_end.exit_status, 0);
  EXPECT_TRUE(quiet_end.out.ends_with(
      "\r\nFound 5 aliases out of a total of 10 users and cleared 5 "
      "aliases.\r\n"))
      << quiet_end.out;
  EXPECT_NE(ReadFileBytes(quiet_dir.Join("USER.BBS")), users);

  const RunResult keyed_end = keyed.Finish();
  EXPECT_EQ(keyed_end.exit_status, 0);
  EXPECT_EQ(AfterBanner(keyed_end.out), kClearAllWarning);
  EXPECT_EQ(ReadFileBytes(keyed_dir.Join("USER.BBS")), users);
  EXPECT_EQ(ReadFileBytes(keyed_dir.Join("USER.BAK")), users);
}

}  // namespace
}  // namespace nicktool
