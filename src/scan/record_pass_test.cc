// SPDX-License-Identifier: MIT
// The reading pass walks exactly the records the listing walks: the same
// passes at the same offsets with the same bytes, the same end at a size
// byte of 0, whatever the block size and wherever the file ends.
#include "scan/record_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console_writer.h"
#include "scan/scan_walk.h"
#include "support/fake_system.h"
#include "support/record_builder.h"
#include "support/scan_oracle.h"

namespace nicktool {
namespace {

struct Seen {
  int64_t number, offset;
  std::string name, alias;
  unsigned size;
  bool size_in_file;
  friend bool operator==(const Seen&, const Seen&) = default;
};

// The walk written out with one read per field, as the listing reads them.
std::vector<Seen> PlainWalk(File& file) {
  DirectFieldIo io(file);
  std::vector<Seen> seen;
  int64_t offset = 0;
  while (!io.AtEnd()) {
    std::string name(kNameWidth, 'x'), alias(kAliasWidth, 'x'), size(1, 'x');
    io.Read(offset, name);
    io.Read(offset + kAliasOffset, alias);
    io.Read(offset + kSizeOffset, size);
    const auto length = static_cast<unsigned char>(size[0]);
    seen.push_back({static_cast<int64_t>(seen.size()) + 1, offset, name, alias,
                    length, !io.AtEnd()});
    if (length == 0) break;
    offset += length * kSizeUnit;
  }
  return seen;
}

// Files whose records overlap, end inside a field, end at a size byte of 0
// or at a record's end, or hold nothing.
std::vector<std::string> Files() {
  std::vector<std::string> files = {
      "",
      std::string(100, 'x'),
      BuildRecord({.name = "ONE", .alias = "A"}),
      BuildRecord({.name = "ONE", .alias = "A"}) + std::string(50, 'y'),
      BuildRecord({.name = "ONE", .alias = "A", .size = 10}).substr(0, 190),
      BuildRecord({.name = "SHORT", .alias = "S", .size = 3}) +
          BuildRecord({.name = "NEXT", .alias = "N"}),
      BuildRecord({.name = "ZERO", .alias = "Z", .size = 0}) +
          BuildRecord({.name = "AFTER", .alias = "B"}),
  };
  std::mt19937 random(5);
  for (int i = 0; i < 40; ++i) {
    std::string data(random() % 3000, '\0');
    for (char& c : data)
      c = static_cast<char>(random() % 4 == 0 ? 0 : random());
    // Mostly size bytes of 9, so the walk goes some way.
    for (size_t at = kSizeOffset; at < data.size(); at += 180) {
      if (random() % 8 != 0) data[at] = 9;
    }
    files.push_back(data);
  }
  return files;
}

TEST(RecordPass, WalksTheRecordsTheListingWalks) {
  for (const std::string& data : Files()) {
    SCOPED_TRACE(data.size());
    FakeSystem system;
    system.AddFile("F", data);
    std::unique_ptr<File> file = system.Open("F", OpenMode::kReadOnly);
    const std::vector<Seen> expected = PlainWalk(*file);
    // The listing's own count of passes and its end.
    ScanTally tally;
    int64_t zero_size_at = -1;
    {
      DirectFieldIo io(*file);
      ConsoleWriter out(system);
      RecordWalk walk(*FindOption("-L"), io, out, tally);
      (void)walk.Run();
      zero_size_at = walk.zero_size_at();
    }
    ASSERT_EQ(tally.passes, static_cast<int64_t>(expected.size()));
    for (const int64_t block : {int64_t{1}, int64_t{7}, int64_t{161},
                                int64_t{200}, BlockFieldIo::kDefaultBlock}) {
      SCOPED_TRACE(block);
      BlockFieldIo io(*file, block);
      std::vector<Seen> seen;
      const PassEnd end = WalkEveryRecord(io, [&seen](const PassedRecord& r) {
        seen.push_back({r.number, r.offset, std::string(r.name),
                        std::string(r.alias), r.size, r.size_in_file});
      });
      EXPECT_EQ(seen, expected);
      EXPECT_EQ(end.passes, tally.passes);
      EXPECT_EQ(end.last_offset, expected.back().offset);
      EXPECT_EQ(
          end.before_last_offset,
          expected.size() > 1 ? expected[expected.size() - 2].offset : -1);
      EXPECT_EQ(end.zero_size_stop, zero_size_at >= 0);
      if (end.zero_size_stop) {
        EXPECT_EQ(end.last_offset, zero_size_at);
      }
      EXPECT_FALSE(end.stopped);
    }
  }
}

TEST(RecordPass, AStopEndsItAtABlock) {
  FakeSystem system;
  std::string data;
  for (int i = 0; i < 100; ++i) data += BuildRecord({.name = "U", .alias = ""});
  system.AddFile("F", data);
  std::unique_ptr<File> file = system.Open("F", OpenMode::kReadOnly);
  BlockFieldIo io(*file, 180 * 10);
  int asked = 0;
  int64_t visited = 0;
  const PassEnd end = WalkEveryRecord(
      io, [&visited](const PassedRecord&) { ++visited; },
      [&asked] { return ++asked == 3; });
  EXPECT_TRUE(end.stopped);
  EXPECT_EQ(end.passes, visited);
  EXPECT_GT(visited, 0);
  EXPECT_LT(visited, 100);
}

}  // namespace
}  // namespace nicktool
