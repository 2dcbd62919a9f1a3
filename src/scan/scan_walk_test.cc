// SPDX-License-Identifier: MIT
// The walk over held records: a stop of the process found at the end of a
// run of records passed over (no alias, or under -LS one not equal to the
// name) sends the walk back to the run's first record, so a record the
// board changed meanwhile is seen as it is now.
#include "scan/scan_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "core/user_record.h"
#include "support/fake_system.h"
#include "support/record_builder.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr size_t kRecord = 180;

TEST(RecordWalk, AStopFoundAfterARunReadsTheWholeRunAgain) {
  // Under -L records 0, 10, 20, ... have an alias; under -LS every record
  // has one, and those of records 0, 10, 20, ... equal their names, so the
  // others are passed over as well. After record 20 is listed, the board
  // gives record 25 an alias that is listed while the process is stopped.
  const struct {
    const char* code;
    UserFilePattern pattern;
    const char* board_alias;
  } cases[] = {
      {"-L", {.count = 50, .other_every = 10}, "BOARD NEW"},
      {"-LS", {.count = 50, .same_every = 10, .other_every = 1}, "USER 25"},
  };
  for (const auto& c : cases) {
    const std::string data = PatternedUserFile(c.pattern);
    for (const int64_t block :
         {BlockFieldIo::kDefaultBlock, int64_t{1000}, int64_t{200}}) {
      SCOPED_TRACE(testing::Message() << c.code << ", block " << block);
      FakeSystem system;
      system.stdout_redirected = true;
      system.AddFile("USER.BBS", data);
      ScanTally tally;
      {
        std::unique_ptr<File> file =
            system.Open("USER.BBS", OpenMode::kReadOnly);
        BlockFieldIo io(*file, block);
        ConsoleWriter out(system);
        // The walk is first asked after record 20 is listed at the end of
        // the run that follows it (at record 30), or, record by record, at
        // record 21.
        bool stopped = false;
        RecordWalk walk(*FindOption(c.code), io, out, tally, {}, [&] {
          if (stopped || tally.found < 3) return false;
          stopped = true;
          system.files.at("USER.BBS")
              .data.replace(25 * kRecord + kAliasOffset, kAliasWidth,
                            BuildField(c.board_alias, kAliasWidth));
          return true;
        });
        EXPECT_TRUE(walk.Run());
        EXPECT_TRUE(stopped);
        out.Flush();
      }
      EXPECT_NE(system.output.find("User: USER 25"), std::string::npos);
      EXPECT_NE(system.output.find(std::string("Alias: ") + c.board_alias),
                std::string::npos);
      EXPECT_EQ(tally.found, 6);
      // Each record counted once, and the pass past the end.
      EXPECT_EQ(tally.passes, 51);
    }
  }
}

TEST(RecordWalk, AStopAskedForInALongRunEndsTheWalkByTheHeldBytesEnd) {
  // No record is listed, under -L for want of an alias, under -LS for want
  // of one equal to its name; asked for from the start, the stop ends the
  // walk by the end of the first block, not at the end of the file.
  constexpr int64_t kBlock = 10 * kRecord;
  for (const auto& [code, pattern] :
       {std::pair<const char*, UserFilePattern>{"-L", {.count = 50}},
        {"-LS", {.count = 50, .other_every = 1}}}) {
    SCOPED_TRACE(code);
    FakeSystem system;
    system.stdout_redirected = true;
    system.AddFile("USER.BBS", PatternedUserFile(pattern));
    std::unique_ptr<File> file = system.Open("USER.BBS", OpenMode::kReadOnly);
    BlockFieldIo io(*file, kBlock);
    ConsoleWriter out(system);
    ScanTally tally;
    RecordWalk walk(*FindOption(code), io, out, tally, [] { return true; });
    EXPECT_FALSE(walk.Run());
    EXPECT_LE(tally.passes, 10);
    EXPECT_EQ(tally.found, 0);
  }
}

}  // namespace
}  // namespace nicktool
