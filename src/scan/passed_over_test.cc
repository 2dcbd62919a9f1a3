// SPDX-License-Identifier: MIT
// The walk over a run of held records passed over: where it stops, what it
// counts, and a record of length 0 ending the walk.
#include "scan/passed_over.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/record_builder.h"

namespace nicktool {
namespace {

struct RunCase {
  const char* what;
  std::vector<UserEntry> records;
  // May cut the last record short: with 180 + 161 bytes the second record's size byte, at offset
  // 161, is just missing, while 342 bytes take it in.
  size_t held_bytes;  // the held bytes are the records' first ones
  bool only_matching;
  // Cases that give two values leave ends_walk at its default, false.
  HeldRun expected;
};

TEST(WalkPassedOver, StopsAtTheFirstRecordNotPassedOverOrNotHeld) {
  const UserEntry none{.name = "JOHN", .alias = ""};
  const UserEntry other{.name = "JOHN", .alias = "BOB"};
  const UserEntry same{.name = "JOHN", .alias = "JOHN"};
  // Size 10 makes 200 bytes against the 180 of its neighbours, so the inner stepping stops at each
  // change of size and the outer loop goes on: 180 + 200 + 180 = 560.
  const UserEntry longer{.name = "ANN", .alias = "", .size = 10};
  // Counted as a pass but adds nothing to the length, hence 2 passes and 180 bytes after one
  // ordinary record.
  const UserEntry zero{.name = "ZED", .alias = "", .size = 0};
  const std::vector<RunCase> cases = {
      {"all passed over", {none, none, none}, 540, false, {3, 540, false}},
      {"an alias ends the run", {none, none, other}, 540, false, {2, 360}},
      {"an alias first", {other, none}, 360, false, {0, 0}},
      {"lengths change", {none, longer, none}, 560, false, {3, 560}},
      {"a length of 0 ends the walk", {none, zero}, 342, false, {2, 180, true}},
      {"the next size byte not held", {none, none}, 180 + 161, false, {1, 180}},
      {"nothing held whole", {none}, 100, false, {0, 0}},
      {"under only matching, an alias not the name is passed over",
       {other, same},
       360,
       true,
       {1, 180}},
      {"under only matching, one equal to the name is not",
       {same, other},
       360,
       true,
       {0, 0}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    for (const UserEntry& record : c.records) bytes += BuildRecord(record);
    // The span below is built from this count unchecked, so a larger one would read past the
    // string.
    ASSERT_LE(c.held_bytes, bytes.size());
    const HeldRun run = WalkPassedOver(
        std::span<const char>(bytes.data(), c.held_bytes), c.only_matching);
    EXPECT_EQ(run.passes, c.expected.passes);
    EXPECT_EQ(run.length, c.expected.length);
    EXPECT_EQ(run.ends_walk, c.expected.ends_walk);
  }
}

}  // namespace
}  // namespace nicktool
