// SPDX-License-Identifier: MIT
// The alias table's sort by hash, then record: against a plain sort, for
// hashes spread over all their bits, hashes that share their high bytes, and
// runs of one hash; within one chunk and across chunks, whole and in part.
#include "scan/alias_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace nicktool {
namespace {

struct SortCase {
  const char* what;
  int64_t size;
  int64_t from, to;  // the range sorted; to -1: the table's end
  uint64_t mask;     // the bits of the hash drawn at random
  int distinct;      // 0: any hash; else this many different ones
};

TEST(AliasTable, SortByHashOrdersAsAPlainSortDoes) {
  constexpr int64_t kChunk = AliasTable::kChunk;
  const SortCase cases[] = {
      {"empty", 0, 0, -1, ~uint64_t{0}, 0},
      {"one", 1, 0, -1, ~uint64_t{0}, 0},
      {"few", 50, 0, -1, ~uint64_t{0}, 0},
      {"one chunk, spread", 5000, 0, -1, ~uint64_t{0}, 0},
      {"one chunk, low bits only", 5000, 0, -1, 0x3FFF, 0},
      {"one chunk, runs of one hash", 5000, 0, -1, ~uint64_t{0}, 40},
      {"one hash", 3000, 0, -1, ~uint64_t{0}, 1},
      {"across chunks, spread", kChunk + 7000, 0, -1, ~uint64_t{0}, 0},
      {"across chunks, runs", kChunk + 7000, 0, -1, ~uint64_t{0}, 300},
      {"across chunks, one hash", kChunk + 100, 0, -1, ~uint64_t{0}, 1},
      {"a part across the chunks' edge", kChunk + 7000, kChunk - 3000,
       kChunk + 2000, 0xFF00FF, 0},
  };
  std::mt19937_64 random(7);
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint64_t> hashes;
    for (int i = 0; i < c.distinct; ++i) hashes.push_back(random() & c.mask);
    AliasTable table;
    std::vector<AliasEntry> expected;
    for (int64_t i = 0; i < c.size; ++i) {
      const uint64_t hash = c.distinct == 0 ? random() & c.mask
                                            : hashes[random() % hashes.size()];
      // Records added out of order, so that the order by record shows.
      const int64_t record = (i * 7919) % (c.size + 1) + 1;
      table.Add({hash, record, record * 180});
      expected.push_back({hash, record, record * 180});
    }
    const int64_t to = c.to < 0 ? c.size : c.to;
    std::sort(expected.begin() + c.from, expected.begin() + to, ByHash);
    table.SortByHash(c.from, to);
    ASSERT_EQ(table.size(), c.size);
    for (int64_t i = 0; i < c.size; ++i) {
      const AliasEntry& e = table[i];
      ASSERT_EQ(e.hash, expected[static_cast<size_t>(i)].hash) << i;
      ASSERT_EQ(e.record, expected[static_cast<size_t>(i)].record) << i;
      ASSERT_EQ(e.offset, e.record * 180) << i;
    }
  }
}

}  // namespace
}  // namespace nicktool
