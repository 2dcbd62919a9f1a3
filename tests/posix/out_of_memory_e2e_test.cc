// SPDX-License-Identifier: MIT
// The real binary under small address-space limits (prlimit --as): a run
// that cannot get its memory ends with the "Out of memory" report, or
// prints nothing, and never aborts; the user file stays whole. The limits
// are found on the machine: some round sizes, then the smallest the whole
// run fits in, and the steps just short of it, where the program is loaded
// and its memory runs out on the way, so that some run does report.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <utility>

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
constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;

// How a run under an address-space limit went.
enum class Went {
  kNotLoaded,  // the loader gave up before the program began
  kWhole,      // the whole run, as without a limit
  kReported,   // the "Out of memory" report ended it
  kSilent,     // it ended before it could print anything
};

// The runs of one option code under limits, and what each must show.
class LimitedRuns {
 public:
  explicit LimitedRuns(std::string code)
      : code_(std::move(code)),
        prlimit_(FindProgram("prlimit")),
        original_(PatternedUserFile(
            {.count = 500, .same_every = 3, .other_every = 3, .other_at = 1})),
        report_(RunFailureReportPattern("Out of memory")) {
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), original_);
    clean_ =
        RunProgramBinary(NicktoolBinary(), {"--exit-status", "USER.BBS", code_},
                         {.cwd = dir.path()});
    EXPECT_EQ(clean_.exit_status, 0);
    edited_ = ReadFileBytes(dir.Join("USER.BBS"));
  }

  bool has_prlimit() const { return !prlimit_.empty(); }

  // Runs the program under `limit` bytes of address space on a fresh copy
  // of the user file, checks that it ran whole, reported running out of
  // memory or printed nothing, never aborted, and left every record as it
  // was or as the whole run leaves it; returns how it went.
  Went RunUnder(int64_t limit) {
    SCOPED_TRACE(::testing::Message() << code_ << " --as=" << limit);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), original_);
    // Through the shell, so a program the loader cannot map (status 127)
    // is told apart from one that ran; the status goes to standard error.
    const RunResult result = RunProgramBinary(
        "/bin/sh",
        {"-c",
         "\"$0\" --as=\"$1\" \"$2\" --exit-status \"$3\" \"$4\"; "
         "echo \"status=$?\" >&2",
         prlimit_, std::to_string(limit), NicktoolBinary(), "USER.BBS", code_},
        {.cwd = dir.path()});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.err.find("terminate called"), std::string::npos)
        << result.err;
    const std::string after = ReadFileBytes(dir.Join("USER.BBS"));
    // The loader gave up before the program began (mapping a library, or
    // the first thread's TLS, or the kernel the program's own image):
    // nothing of the program ran.
    if (result.err.find("error while loading shared libraries") !=
            std::string::npos ||
        result.err.find("cannot allocate TLS data structures") !=
            std::string::npos ||
        (result.out.empty() && (result.err.ends_with("status=137\n") ||
                                result.err.ends_with("status=139\n")))) {
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(after == original_);
      return Went::kNotLoaded;
    }
    // A whole run's status is 0; one that ran out of memory, 5.
    Went went = Went::kSilent;
    std::smatch found;
    if (result.out == clean_.out) {
      went = Went::kWhole;
      EXPECT_TRUE(after == edited_);
      EXPECT_TRUE(result.err.ends_with("status=0\n")) << result.err;
    } else if (std::regex_search(result.out, found, report_)) {
      went = Went::kReported;
      EXPECT_EQ(found.suffix().str(), "") << result.out;
      EXPECT_TRUE(clean_.out.starts_with(found.prefix().str())) << result.out;
      EXPECT_TRUE(result.err.ends_with("status=5\n")) << result.err;
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(result.err.ends_with("status=5\n")) << result.err;
    }
    // Each record as it was or as the whole run leaves it.
    EXPECT_EQ(after.size(), original_.size());
    for (size_t at = 0; at < after.size() && at < original_.size();
         at += kRecordSize) {
      const std::string record = after.substr(at, kRecordSize);
      EXPECT_TRUE(record == original_.substr(at, kRecordSize) ||
                  record == edited_.substr(at, kRecordSize))
          << "record " << at / kRecordSize;
    }
    if (FileExists(dir.Join("USER.BAK"))) {
      EXPECT_TRUE(ReadFileBytes(dir.Join("USER.BAK")) == original_);
    }
    return went;
  }

 private:
  std::string code_;
  std::string prlimit_;
  std::string original_;
  std::regex report_;
  RunResult clean_;
  std::string edited_;
};

class OutOfMemoryTest : public testing::TestWithParam<const char*> {};

TEST_P(OutOfMemoryTest, ReportsOrRunsButNeverAborts) {
#ifdef NICKTOOL_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than "
                  "these limits allow";
#endif
  if (UnderEmulator()) {
    GTEST_SKIP() << "the emulator's own memory counts against the limit";
  }
  LimitedRuns runs(GetParam());
  ASSERT_TRUE(runs.has_prlimit()) << "prlimit (util-linux) is needed";
  std::map<Went, int> went;
  // A few round sizes.
  for (const int64_t mib : {3, 4, 6, 8, 16}) ++went[runs.RunUnder(mib * kMiB)];
  // The smallest limit (to 64 KiB) under which the run is whole, found by
  // halving between one it cannot load under and one it surely fits.
  int64_t fits = 256 * kMiB;
  int64_t short_of = 64 * kKiB;
  ASSERT_EQ(runs.RunUnder(fits), Went::kWhole);
  ASSERT_NE(runs.RunUnder(short_of), Went::kWhole);
  while (fits - short_of > 64 * kKiB) {
    const int64_t middle = (short_of + fits) / 2 / kKiB * kKiB;
    const Went at_middle = runs.RunUnder(middle);
    ++went[at_middle];
    (at_middle == Went::kWhole ? fits : short_of) = middle;
  }
  // Just short of that, the program is loaded but its memory runs out on
  // the way: in 32 KiB steps through the 2 MiB below.
  for (int64_t limit = fits - 32 * kKiB; limit > 0 && limit >= fits - 2 * kMiB;
       limit -= 32 * kKiB) {
    ++went[runs.RunUnder(limit)];
  }
  EXPECT_GT(went[Went::kWhole], 0);
  EXPECT_GT(went[Went::kReported], 0)
      << "no limit made the run report running out of memory (smallest "
         "whole: "
      << fits << ")";
  RecordProperty("reported", went[Went::kReported]);
  RecordProperty("smallest_whole_limit", std::to_string(fits));
}

INSTANTIATE_TEST_SUITE_P(Codes, OutOfMemoryTest, testing::Values("-CS", "-L"),
                         OptionCodeName());

}  // namespace
}  // namespace nicktool
