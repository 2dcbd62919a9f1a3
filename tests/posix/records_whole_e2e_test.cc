// SPDX-License-Identifier: MIT
// The real binary on real files, stopped in the middle of a record's writes:
// by a file-size limit that cuts the name write, the alias write or the
// bytes between them, and by SIGTERM while the listing is held by a full
// pipe. Every record is left as it was or wholly edited.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr size_t kRecordSize = 180;
constexpr int kRecords = 20;
// The two records with an alias; the others have none.
constexpr int kEditedRecords[] = {10, 12};

// Names and aliases that fill their fields, so every byte a write puts in
// differs from the one it replaces and a cut write shows wherever it stops.
UserEntry SwapEntry(int i) {
  return {.name = "RECORD " + std::to_string(i) + " WITH A NAME THAT FILLS IT",
          .alias = "ALIAS OF RECORD " + std::to_string(i) + "!!"};
}
UserEntry ClearEntry(int i) {
  const std::string same = "SAME NAME ALIAS #" + std::to_string(i) + "!";
  return {.name = same, .alias = same};
}

struct LimitCase {
  const char* code;
  const char* mark;
  UserEntry (*entry)(int);
};

class FileSizeLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimitTest, CutWritesLeaveEveryRecordWhole) {
  const LimitCase& c = GetParam();
  UserFilePattern pattern{.count = kRecords};
  for (int i : kEditedRecords) pattern.replaced[i] = c.entry(i);
  const std::string original = PatternedUserFile(pattern);
  ASSERT_EQ(original.size(), kRecords * kRecordSize);

  // The file a whole run leaves, and its output.
  TempDir clean_dir;
  WriteFileBytes(clean_dir.Join("USER.BBS"), original);
  const RunResult clean = RunProgramBinary(
      NicktoolBinary(), {"USER.BBS", c.code}, {.cwd = clean_dir.path()});
  const std::string edited = ReadFileBytes(clean_dir.Join("USER.BBS"));
  for (int i : kEditedRecords) {
    ASSERT_NE(edited.substr(i * kRecordSize, kRecordSize),
              original.substr(i * kRecordSize, kRecordSize));
  }

  // Limits relative to the first edited record's offset: at the name, in
  // it, at its end (35 written bytes) and the byte after, at the alias, in
  // it, one short of its end (20 written bytes) and at its end; then in and
  // after the second edited record, and the file's own size.
  const int64_t first = kEditedRecords[0] * kRecordSize;
  const int64_t second = kEditedRecords[1] * kRecordSize;
  const int64_t kLimits[] = {first,
                             first + 10,
                             first + 35,
                             first + 36,
                             first + 72,
                             first + 80,
                             first + 91,
                             first + 92,
                             first + 179,
                             second + 35,
                             second + 91,
                             second + 92,
                             static_cast<int64_t>(original.size())};
  for (const int64_t limit : kLimits) {
    SCOPED_TRACE(::testing::Message() << c.code << " limit " << limit);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), original);
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS", c.code},
                         {.cwd = dir.path(), .file_size_limit = limit});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    const std::string after = ReadFileBytes(dir.Join("USER.BBS"));
    ASSERT_EQ(after.size(), original.size());

    // A record is edited when all its writes lie below the limit, and the
    // run stops at the first that is not, with the trap's message after
    // that record's line (at column 68, so the path starts the next line).
    std::string expected_out;
    std::string expected_file = original;
    bool stopped = false;
    for (int i : kEditedRecords) {
      const UserEntry entry = c.entry(i);
      const size_t at = i * kRecordSize;
      if (static_cast<int64_t>(at) + 92 <= limit) {
        expected_out += ListingLine(entry.name, entry.alias, c.mark);
        expected_file.replace(at, kRecordSize, edited.substr(at, kRecordSize));
        continue;
      }
      const std::string line = ListingLine(entry.name, entry.alias);
      expected_out +=
          line.substr(0, line.size() - 2) + NotFoundMessage("USER.BBS", "\r\n");
      stopped = true;
      break;
    }
    if (stopped) {
      EXPECT_EQ(AfterBanner(result.out), expected_out);
    } else {
      EXPECT_EQ(result.out, clean.out);
    }
    for (size_t at = 0; at < original.size(); at += kRecordSize) {
      EXPECT_EQ(after.substr(at, kRecordSize),
                expected_file.substr(at, kRecordSize))
          << "record " << at / kRecordSize;
    }
    // A backup only when the limit let the whole copy be written; no
    // temporary file either way.
    std::set<std::string> entries{"USER.BBS"};
    if (std::string(c.code) == "-CS" &&
        limit >= static_cast<int64_t>(original.size())) {
      entries.insert("USER.BAK");
      EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), original);
    }
    EXPECT_EQ(DirectoryEntries(dir.path()), entries);
  }
}

INSTANTIATE_TEST_SUITE_P(
    WritingCodes, FileSizeLimitTest,
    testing::Values(LimitCase{"-SW", "swapped.", SwapEntry},
                    LimitCase{"-CS", "cleared.", ClearEntry}),
    [](const testing::TestParamInfo<LimitCase>& info) {
      return std::string(info.param.code + 1);
    });

TEST(BlockedListingTest, TerminationEndsARunHeldByAFullPipe) {
  // Every record has an alias, so the listing is far more than a pipe
  // holds; the test never reads it, and the run blocks on its output.
  constexpr int kMany = 20'000;
  const std::string original = PatternedUserFile(
      {.count = kMany, .other_every = 1, .other_prefix = "NICK "});
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), original);
  ChildProcess child(NicktoolBinary(), {"USER.BBS", "-SW"},
                     {.cwd = dir.path()});
  ASSERT_TRUE(child.WaitUntilOutputStalls())
      << "the run was not held by its output";
  child.Signal(SIGTERM);
  // It ends without a byte more of its output read.
  ASSERT_TRUE(child.WaitForEnd()) << "the run was still held by its output";
  const RunResult result = child.Finish();
  EXPECT_EQ(result.signal, SIGTERM);

  // The swapped records are a prefix of the file, each wholly swapped; the
  // rest as they were.
  const std::string after = ReadFileBytes(dir.Join("USER.BBS"));
  ASSERT_EQ(after.size(), original.size());
  TempDir clean_dir;
  WriteFileBytes(clean_dir.Join("USER.BBS"), original);
  RunProgramBinary(NicktoolBinary(), {"USER.BBS", "-SW"},
                   {.cwd = clean_dir.path()});
  const std::string swapped = ReadFileBytes(clean_dir.Join("USER.BBS"));
  int done = 0;
  while (done < kMany && after.substr(done * kRecordSize, kRecordSize) ==
                             swapped.substr(done * kRecordSize, kRecordSize)) {
    ++done;
  }
  EXPECT_GT(done, 0);
  EXPECT_LT(done, kMany);
  EXPECT_TRUE(after.substr(done * kRecordSize) ==
              original.substr(done * kRecordSize))
      << "record " << done << " on is not as it was";
  // The listing that did get out is the clean run's, line by line, and
  // names no record past the last one swapped.
  EXPECT_EQ(result.out.find("Found "), std::string::npos);
  const std::string listed = AfterBanner(result.out);
  std::string expected;
  for (int i = 0; i < done && expected.size() < listed.size(); ++i) {
    const UserEntry entry = PatternedUser(
        {.count = kMany, .other_every = 1, .other_prefix = "NICK "}, i);
    expected += ListingLine(entry.name, entry.alias, "swapped.");
  }
  EXPECT_TRUE(expected.starts_with(listed))
      << listed.substr(listed.size() - std::min<size_t>(listed.size(), 200));
}

}  // namespace
}  // namespace nicktool
