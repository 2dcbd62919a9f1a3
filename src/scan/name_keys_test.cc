// SPDX-License-Identifier: MIT
// The names a look keeps: each record's key, number and offset given back in
// file order, those with no name passed over but counted in the offsets,
// and nothing kept past the room for records or for runs of one size, which
// the look then knows.
#include "scan/name_keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace nicktool {
namespace {

std::vector<AliasEntry> Names(const NameKeys& keys) {
  std::vector<AliasEntry> names;
  keys.ForEachName([&names](const AliasEntry& e) { names.push_back(e); });
  return names;
}

TEST(NameKeys, EachNameComesBackWithItsRecordAndOffset) {
  NameKeys keys(8);
  keys.Add(uint64_t{0xAAAA0001} << 32 | 0xFFFF, 9);  // the low half dropped
  keys.Add(0, 12);                                   // no name: skipped
  keys.Add(uint64_t{0xBBBB0002} << 32, 255);
  keys.Add(uint64_t{0xAAAA0001} << 32, 0);  // a last record of size byte 0
  EXPECT_FALSE(keys.full());
  const std::vector<AliasEntry> names = Names(keys);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0].hash, uint64_t{0xAAAA0001} << 32);
  EXPECT_EQ(names[0].record, 1);
  EXPECT_EQ(names[0].offset, 0);
  EXPECT_EQ(names[1].hash, uint64_t{0xBBBB0002} << 32);
  EXPECT_EQ(names[1].record, 3);
  EXPECT_EQ(names[1].offset, (9 + 12) * kSizeUnit);
  EXPECT_EQ(names[2].record, 4);
  EXPECT_EQ(names[2].offset, (9 + 12 + 255) * kSizeUnit);
  EXPECT_EQ(NameKeys::Key(names[0].hash | 0x1234), names[0].hash);
}

TEST(NameKeys, ARecordPastTheRoomIsNotKeptAndTheKeysSaySo) {
  for (const int64_t room : {0, 1, 3}) {
    SCOPED_TRACE(room);
    NameKeys keys(room);
    for (int64_t i = 0; i < room; ++i) keys.Add(uint64_t{1} << 32, 9);
    EXPECT_FALSE(keys.full());
    keys.Add(uint64_t{2} << 32, 9);
    keys.Add(0, 9);
    EXPECT_TRUE(keys.full());
    EXPECT_EQ(keys.size(), room);
    EXPECT_EQ(static_cast<int64_t>(Names(keys).size()), room);
  }
}

TEST(NameKeys, RecordsOfOneSizeShareARunAndOneRunTooManyFillsTheKeys) {
  NameKeys keys(100, 2);
  for (int i = 0; i < 5; ++i) keys.Add(uint64_t{7} << 32, 9);
  for (int i = 0; i < 5; ++i) keys.Add(uint64_t{8} << 32, 12);
  EXPECT_FALSE(keys.full());
  const std::vector<AliasEntry> names = Names(keys);
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[4].offset, 4 * 9 * kSizeUnit);
  EXPECT_EQ(names[9].offset, (5 * 9 + 4 * 12) * kSizeUnit);
  keys.Add(uint64_t{9} << 32, 9);  // a third run
  EXPECT_TRUE(keys.full());
  EXPECT_EQ(keys.size(), 10);
}

}  // namespace
}  // namespace nicktool
