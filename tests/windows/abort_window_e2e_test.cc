// SPDX-License-Identifier: MIT
// The clear-all abort window of nicktool.exe with standard input a pipe: a
// byte or the end of input aborts, leaving the backup and an untouched
// file; a pipe that stays open with no data lets the window run out.
#include <gtest/gtest.h>

#include "support/monotonic_clock.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "windows/e2e_support.h"

namespace nicktool {
namespace {

TEST(WindowsAbortWindow, AByteOrTheEndOfInputAborts) {
  const struct {
    const char* name;
    std::string input;
  } cases[] = {{"a byte", "x"},
               {"a NUL byte", std::string(1, '\0')},
               {"end of input", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
    RunOptions options;
    options.cwd = dir.path();
    options.stdin_data = c.input;
    const int64_t start_us = MonotonicUs();
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS -C"}, options);
    EXPECT_LT(MonotonicUs() - start_us, 5'000'000);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(AfterBanner(result.out), kClearAllWarning);
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), SampleUserFile());
  }
}

TEST(WindowsAbortWindow, AnOpenPipeWithNoDataLetsTheWindowRunOut) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_open = true;
  const int64_t start_us = MonotonicUs();
  const RunResult result =
      RunProgramBinary(NicktoolBinary(), {"USER.BBS -C"}, options);
  const int64_t waited_us = MonotonicUs() - start_us;
  EXPECT_GE(waited_us, 9'900'000);
  const FakeRunResult fake =
      RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -C");
  EXPECT_EQ(result.out, fake.output);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), fake.file);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), SampleUserFile());
}

}  // namespace
}  // namespace nicktool
