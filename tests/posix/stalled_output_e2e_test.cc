// SPDX-License-Identifier: MIT
// The real binary in "-SW" with a reader that takes nothing for a while
// (as `nicktool USER.BBS -SW | (sleep 3; cat)` does): the run stalls on the
// full pipe, the board gives records just past where it stopped new
// aliases, and the swaps, once the reader takes the output, are made from
// the board's bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/user_record.h"
#include "support/child_process.h"
#include "support/record_builder.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int kRecords = 20'000;
constexpr size_t kRecord = 180;
// How many records past the stall the board changes.
constexpr int kChanged = 300;

std::string NewAlias(int i) { return "BOARD " + std::to_string(i); }

TEST(StalledOutputTest, ARecordChangedDuringTheStallKeepsTheBoardsChange) {
  const std::string original = PatternedUserFile(
      {.count = kRecords, .other_every = 1, .other_prefix = "OLD "});
  TempDir dir;
  const std::string path = dir.Join("USER.BBS");
  WriteFileBytes(path, original);
  ChildProcess child(NicktoolBinary(), {"USER.BBS", "-SW"},
                     {.cwd = dir.path()});
  // Nothing is read: the pipe fills and the run waits on it.
  ASSERT_TRUE(child.WaitUntilOutputStalls()) << "the run did not stall";
  // The first record not yet swapped is where the run stands.
  const std::string now = ReadFileBytes(path);
  int stall = 0;
  while (stall < kRecords && now.compare(stall * kRecord, kRecord, original,
                                         stall * kRecord, kRecord) != 0) {
    ++stall;
  }
  ASSERT_GT(stall, 0);
  ASSERT_LT(stall + kChanged, kRecords) << "the run did not stall";
  // The board edits the records after it in place, as a board does.
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (int i = stall + 1; i <= stall + kChanged; ++i) {
    const std::string field = BuildField(NewAlias(i), kAliasWidth);
    ASSERT_EQ(pwrite(fd, field.data(), field.size(),
                     static_cast<off_t>(i * kRecord + kAliasOffset)),
              static_cast<ssize_t>(field.size()));
  }
  close(fd);
  const RunResult result = child.Finish();
  EXPECT_EQ(result.exit_status, 0);
  const std::string after = ReadFileBytes(path);
  ASSERT_EQ(after.size(), original.size());
  int lost = 0;
  for (int i = stall + 1; i <= stall + kChanged; ++i) {
    const std::string name = after.substr(i * kRecord, kNameWriteWidth);
    if (name != BuildField(NewAlias(i), kNameWriteWidth)) ++lost;
  }
  EXPECT_EQ(lost, 0) << "of " << kChanged << " changes, after record " << stall;
  EXPECT_NE(result.out.find("Alias: " + NewAlias(stall + 1)),
            std::string::npos);
}

}  // namespace
}  // namespace nicktool
