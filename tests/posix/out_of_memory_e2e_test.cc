// SPDX-License-Identifier: MIT
// The real binary under small address-space limits (prlimit --as): a run
// that cannot get its memory ends with the "Out of memory" report, or
// prints nothing, and never aborts; the user file stays whole.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NICKTOOL_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NICKTOOL_TEST_UNDER_ASAN 1
#endif

namespace nicktool {
namespace {

constexpr size_t kRecordSize = 180;

// The limits, in bytes: a few round sizes, and finer steps through the
// range where the program itself starts to fit on an x86-64 glibc system.
std::vector<int64_t> Limits() {
  std::vector<int64_t> limits;
  for (int mib : {3, 4, 6, 8, 16}) limits.push_back(int64_t{mib} << 20);
  for (int64_t kib = 2560; kib <= 4608; kib += 128) limits.push_back(kib << 10);
  return limits;
}

class OutOfMemoryTest : public testing::TestWithParam<const char*> {};

TEST_P(OutOfMemoryTest, ReportsOrRunsButNeverAborts) {
#ifdef NICKTOOL_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than "
                  "these limits allow";
#endif
  if (UnderEmulator()) {
    GTEST_SKIP() << "the emulator's own memory counts against the limit";
  }
  const std::string prlimit = FindProgram("prlimit");
  ASSERT_FALSE(prlimit.empty()) << "prlimit (util-linux) is needed";
  const std::string code = GetParam();
  const std::string original = PatternedUserFile(
      {.count = 500, .same_every = 3, .other_every = 3, .other_at = 1});

  TempDir clean_dir;
  WriteFileBytes(clean_dir.Join("USER.BBS"), original);
  const RunResult clean =
      RunProgramBinary(NicktoolBinary(), {"--exit-status", "USER.BBS", code},
                       {.cwd = clean_dir.path()});
  ASSERT_EQ(clean.exit_status, 0);
  const std::string edited = ReadFileBytes(clean_dir.Join("USER.BBS"));
  const std::regex report(RunFailureReportPattern("Out of memory"));

  int reported = 0;
  int whole = 0;
  for (const int64_t limit : Limits()) {
    SCOPED_TRACE(::testing::Message() << code << " --as=" << limit);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), original);
    // Through the shell, so a program the loader cannot map (status 127)
    // is told apart from one that ran; the status goes to standard error.
    const RunResult result = RunProgramBinary(
        "/bin/sh",
        {"-c",
         "\"$0\" --as=\"$1\" \"$2\" --exit-status \"$3\" \"$4\"; "
         "echo \"status=$?\" >&2",
         prlimit, std::to_string(limit), NicktoolBinary(), "USER.BBS", code},
        {.cwd = dir.path()});
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err.find("terminate called"), std::string::npos)
        << result.err;
    const std::string after = ReadFileBytes(dir.Join("USER.BBS"));
    // The loader gave up before the program began (mapping a library, or
    // the first thread's TLS): nothing of the program ran.
    if (result.err.find("error while loading shared libraries") !=
            std::string::npos ||
        result.err.find("cannot allocate TLS data structures") !=
            std::string::npos) {
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(after == original);
      continue;
    }
    // A whole run's status is 0; one that ran out of memory, 5.
    std::smatch found;
    if (result.out == clean.out) {
      ++whole;
      EXPECT_TRUE(after == edited);
      EXPECT_TRUE(result.err.ends_with("status=0\n")) << result.err;
    } else if (std::regex_search(result.out, found, report)) {
      ++reported;
      EXPECT_EQ(found.suffix().str(), "") << result.out;
      EXPECT_TRUE(clean.out.starts_with(found.prefix().str())) << result.out;
      EXPECT_TRUE(result.err.ends_with("status=5\n")) << result.err;
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(result.err.ends_with("status=5\n")) << result.err;
    }
    // Each record as it was or as the whole run leaves it.
    ASSERT_EQ(after.size(), original.size());
    for (size_t at = 0; at < after.size(); at += kRecordSize) {
      const std::string record = after.substr(at, kRecordSize);
      EXPECT_TRUE(record == original.substr(at, kRecordSize) ||
                  record == edited.substr(at, kRecordSize))
          << "record " << at / kRecordSize;
    }
    if (FileExists(dir.Join("USER.BAK"))) {
      EXPECT_TRUE(ReadFileBytes(dir.Join("USER.BAK")) == original);
    }
  }
  // The largest limits leave room for a whole run.
  EXPECT_GT(whole, 0);
  RecordProperty("reported", reported);
}

INSTANTIATE_TEST_SUITE_P(Codes, OutOfMemoryTest, testing::Values("-CS", "-L"),
                         OptionCodeName());

}  // namespace
}  // namespace nicktool
