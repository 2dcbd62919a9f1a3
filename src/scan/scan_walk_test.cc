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
#include <vector>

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

// Records the walk's held bytes hold only in part, the sixth of six: one
// that straddles the end of the block, and a last one cut short before its
// size byte. The fifth has an alias; the sixth has `alias`.
struct PartlyHeld {
  const char* what;
  std::string data;
  int64_t block;
};

std::vector<PartlyHeld> PartlyHeldRecords(const std::string& alias) {
  std::string records = UserFileOf({{.name = "USER 0", .alias = ""},
                                    {.name = "USER 1", .alias = ""},
                                    {.name = "USER 2", .alias = ""},
                                    {.name = "USER 3", .alias = ""},
                                    {.name = "USER 4", .alias = "FOUR"},
                                    {.name = "USER 5", .alias = alias}});
  return {{"straddling the block's end", records, 1000},
          {"cut short before its size byte",
           records.substr(0, 5 * kRecord + 100), BlockFieldIo::kDefaultBlock}};
}

TEST(RecordWalk, AWaitBeforeARecordHeldInPartReadsItAgain) {
  // The process is stopped right after record 4's line, and meanwhile the
  // board gives record 5, which the held bytes hold only in part, an alias:
  // it is read anew, listed, and under -C cleared.
  for (const PartlyHeld& c : PartlyHeldRecords("")) {
    for (const char* code : {"-L", "-C"}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << code);
      FakeSystem system;
      system.stdout_redirected = true;
      system.AddFile("USER.BBS", c.data);
      ScanTally tally;
      bool stopped = false;
      {
        std::unique_ptr<File> file =
            system.Open("USER.BBS", OpenMode::kReadWrite);
        BlockFieldIo io(*file, c.block);
        io.HoldLength();
        ConsoleWriter out(system);
        RecordWalk walk(*FindOption(code), io, out, tally, {}, [&] {
          if (stopped || tally.found < 1) return false;
          stopped = true;
          system.files.at("USER.BBS")
              .data.replace(5 * kRecord + kAliasOffset, kAliasWidth,
                            BuildField("BOARD NEW", kAliasWidth));
          return true;
        });
        EXPECT_TRUE(walk.Run());
        out.Flush();
      }
      EXPECT_TRUE(stopped);
      EXPECT_NE(system.output.find("Alias: BOARD NEW"), std::string::npos)
          << system.output;
      EXPECT_EQ(tally.found, 2);
      if (std::string(code) == "-C") {
        EXPECT_EQ(
            system.files.at("USER.BBS")
                .data.substr(5 * kRecord + kAliasOffset, kAliasWriteWidth),
            std::string(kAliasWriteWidth, '\0'));
      }
    }
  }
}

TEST(RecordWalk, AStopBeforeARecordHeldInPartLeavesItUntouched) {
  // The stop is asked for once record 4 is cleared: record 5, with an alias
  // and held only in part, is neither listed nor written.
  for (const PartlyHeld& c : PartlyHeldRecords("EVE")) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.stdout_redirected = true;
    system.AddFile("USER.BBS", c.data);
    ScanTally tally;
    {
      std::unique_ptr<File> file =
          system.Open("USER.BBS", OpenMode::kReadWrite);
      BlockFieldIo io(*file, c.block);
      io.HoldLength();
      ConsoleWriter out(system);
      RecordWalk walk(*FindOption("-C"), io, out, tally,
                      [&] { return tally.found >= 1; });
      EXPECT_FALSE(walk.Run());
      out.Flush();
    }
    EXPECT_EQ(tally.found, 1);
    EXPECT_EQ(system.output.find("EVE"), std::string::npos);
    const std::string& after = system.files.at("USER.BBS").data;
    EXPECT_EQ(after.substr(5 * kRecord), c.data.substr(5 * kRecord));
    EXPECT_EQ(after.substr(4 * kRecord + kAliasOffset, kAliasWriteWidth),
              std::string(kAliasWriteWidth, '\0'));
  }
}

}  // namespace
}  // namespace nicktool
