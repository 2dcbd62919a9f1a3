// SPDX-License-Identifier: MIT
// The aliases --duplicates compares, 24 bytes each: the hash of the folded
// text, the record's number and its offset, held in chunks that are never
// moved (a table that grew by copying would hold the old and the new copy
// at once), sorted in place; and a filter that tells most hashes not in the
// table from those that may be.
#ifndef NICKTOOL_SCAN_ALIAS_TABLE_H_
#define NICKTOOL_SCAN_ALIAS_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace nicktool {

// One alias: where its record is, and its text's hash (FoldedHash). No
// member has a default, so a chunk is made without a write to any of it.
struct AliasEntry {
  uint64_t hash;
  int64_t record;  // its number, from 1
  int64_t offset;  // where the record starts in the file
};
static_assert(sizeof(AliasEntry) == 24);

// The order by hash, then by record.
constexpr bool ByHash(const AliasEntry& a, const AliasEntry& b) {
  return a.hash != b.hash ? a.hash < b.hash : a.record < b.record;
}
constexpr bool ByRecord(const AliasEntry& a, const AliasEntry& b) {
  return a.record < b.record;
}

class AliasTable {
 public:
  // Entries per chunk: 1.5 MiB each. A chunk is taken whole when the one
  // before is full; its pages are made resident only as entries fill them.
  static constexpr int kChunkBits = 16;
  static constexpr int64_t kChunk = int64_t{1} << kChunkBits;

  AliasTable() = default;
  AliasTable(const AliasTable&) = delete;
  AliasTable& operator=(const AliasTable&) = delete;

  // Adds `entry` at the end. Throws std::bad_alloc when memory runs out.
  void Add(const AliasEntry& entry) {
    if ((size_ & (kChunk - 1)) == 0 &&
        size_ >> kChunkBits == static_cast<int64_t>(chunks_.size())) {
      chunks_.push_back(std::make_unique_for_overwrite<AliasEntry[]>(kChunk));
    }
    (*this)[size_++] = entry;
  }
  int64_t size() const { return size_; }
  AliasEntry& operator[](int64_t i) {
    return chunks_[static_cast<size_t>(i >> kChunkBits)][i & (kChunk - 1)];
  }
  const AliasEntry& operator[](int64_t i) const {
    return chunks_[static_cast<size_t>(i >> kChunkBits)][i & (kChunk - 1)];
  }

  // Sorts the entries [from, to) by hash, then record; or by record.
  void SortByHash(int64_t from, int64_t to);
  void SortByRecord(int64_t from, int64_t to);

  // Within [from, to), sorted ByHash, the first entry whose hash is at
  // least `hash`; `to` where there is none.
  int64_t LowerBound(uint64_t hash, int64_t from, int64_t to) const;

  // Where the run of equal hashes that starts at `i` ends, before `to`.
  int64_t RunEnd(int64_t i, int64_t to) const {
    int64_t end = i + 1;
    while (end < to && (*this)[end].hash == (*this)[i].hash) ++end;
    return end;
  }

 private:
  std::vector<std::unique_ptr<AliasEntry[]>> chunks_;
  int64_t size_ = 0;
};

// A set of hashes that answers "not in it" for most hashes that are not,
// and "may be" for every one that is: one word of 64 bits per some bits of
// the hash, four bits in it set per hash by others (32 to 64 bits per hash
// added, at most 4 MiB), so that a name that is no alias is nearly never
// looked up. Only the hash's high 32 bits are looked at (NameKeys::Key).
class HashFilter {
 public:
  // A filter for about `expected` hashes.
  explicit HashFilter(int64_t expected);
  HashFilter(const HashFilter&) = delete;
  HashFilter& operator=(const HashFilter&) = delete;

  void Add(uint64_t hash) {
    const uint64_t m = Spread(hash);
    words_[WordOf(m)] |= BitsOf(m);
  }
  // Asks for the word of `hash` to be brought near, for a MayHold soon.
  void Prefetch(uint64_t hash) const {
    __builtin_prefetch(&words_[WordOf(Spread(hash))]);
  }
  bool MayHold(uint64_t hash) const {
    const uint64_t m = Spread(hash);
    const uint64_t bits = BitsOf(m);
    return (words_[WordOf(m)] & bits) == bits;
  }

 private:
  // The high 32 bits spread over 64.
  static uint64_t Spread(uint64_t hash) {
    return (hash >> 32) * 0x9E3779B97F4A7C15;
  }
  size_t WordOf(uint64_t m) const {
    return static_cast<size_t>(m >> 45) & mask_;
  }
  static uint64_t BitsOf(uint64_t m) {
    return uint64_t{1} << (m >> 21 & 63) | uint64_t{1} << (m >> 27 & 63) |
           uint64_t{1} << (m >> 33 & 63) | uint64_t{1} << (m >> 39 & 63);
  }

  std::unique_ptr<uint64_t[]> words_;
  size_t mask_ = 0;
};

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_ALIAS_TABLE_H_
