// SPDX-License-Identifier: MIT
// The names of a look, kept from its one pass over the file: for each record,
// in file order, the high half of its name's hash and its size byte, 5 bytes
// a record, so that the aliases that are names are found without reading the
// file again.
#ifndef NICKTOOL_SCAN_NAME_KEYS_H_
#define NICKTOOL_SCAN_NAME_KEYS_H_

#include <cstdint>
#include <memory>

#include "core/user_record.h"
#include "scan/alias_table.h"

namespace nicktool {

// How many records' names a look keeps at most: 8 MiB of them. With the
// names search's room (4 MiB) and what the program holds anyway (about
// 2 MiB), this stays within the fixed 16 MB of a look's memory; a file of
// more records has its names read in a second pass instead.
inline constexpr int64_t kNameKeysRoom = (int64_t{8} << 20) / 5;

class NameKeys {
 public:
  // The part of a hash that is kept: its high 32 bits, the low ones 0.
  // Two keys that differ are of texts that differ; equal keys are checked
  // by the texts.
  static constexpr uint64_t Key(uint64_t hash) {
    return hash & ~uint64_t{0xFFFFFFFF};
  }

  // Room for `capacity` records, set aside whole; its pages are made
  // resident only as records fill them. Throws std::bad_alloc.
  explicit NameKeys(int64_t capacity);
  NameKeys(const NameKeys&) = delete;
  NameKeys& operator=(const NameKeys&) = delete;

  // Adds the next record: `hash` its name's hash (0 where its name is none
  // that can equal an alias; FoldedHash is never 0 in its key), `size` its
  // size byte. Past the capacity the record is not kept, and full() stays
  // true from then on.
  void Add(uint64_t hash, unsigned size) {
    if (count_ == capacity_) {
      full_ = true;
      return;
    }
    keys_[static_cast<size_t>(count_)] = static_cast<uint32_t>(hash >> 32);
    sizes_[static_cast<size_t>(count_)] = static_cast<uint8_t>(size);
    ++count_;
  }
  // Whether some record was not kept: the names must be read again.
  bool full() const { return full_; }
  int64_t size() const { return count_; }

  // Calls `visit(const AliasEntry&)` for each record kept whose name has a
  // hash, in file order: its key (as the hash), the record's number and its
  // offset (from the size bytes of those before it).
  template <typename Visit>
  void ForEachName(Visit&& visit) const {
    int64_t offset = 0;
    for (int64_t i = 0; i < count_; ++i) {
      const uint32_t key = keys_[static_cast<size_t>(i)];
      if (key != 0) visit(AliasEntry{uint64_t{key} << 32, i + 1, offset});
      offset += int64_t{sizes_[static_cast<size_t>(i)]} * kSizeUnit;
    }
  }

 private:
  std::unique_ptr<uint32_t[]> keys_;
  std::unique_ptr<uint8_t[]> sizes_;
  int64_t capacity_ = 0;
  int64_t count_ = 0;
  bool full_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_NAME_KEYS_H_
