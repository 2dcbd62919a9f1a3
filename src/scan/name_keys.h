// SPDX-License-Identifier: MIT
// The names of a look, kept from its one pass over the file: for each record,
// in file order, the high half of its name's hash (4 bytes a record), and the
// records' size bytes as runs of one size, so that the aliases that are names
// are found without reading the file again.
#ifndef NICKTOOL_SCAN_NAME_KEYS_H_
#define NICKTOOL_SCAN_NAME_KEYS_H_

#include <cstdint>
#include <memory>

#include "core/user_record.h"
#include "platform/large_pages.h"
#include "scan/alias_table.h"

namespace nicktool {

// How many records' names a look keeps at most (7 MiB of them), and how many
// runs of records of one size (1 MiB; a file's records nearly always have
// one size). With the names search's room (4 MiB) and what the program holds
// anyway (about 2 MiB), this stays within the fixed 16 MB of a look's memory;
// a file of more records, or of more runs, has its names read in a second
// pass instead. Each page is made resident only as records fill it: every
// page costs a fault of the processor, so the keys are kept in large pages
// where the system has them (a fault each 2 MiB, not each 4 KiB).
inline constexpr int64_t kNameKeysRoom = (int64_t{7} << 20) / 4;
inline constexpr int64_t kSizeRunsRoom = (int64_t{1} << 20) / 16;

class NameKeys {
 public:
  // The part of a hash that is kept: its high 32 bits, the low ones 0.
  // Two keys that differ are of texts that differ; equal keys are checked
  // by the texts.
  static constexpr uint64_t Key(uint64_t hash) {
    return hash & ~uint64_t{0xFFFFFFFF};
  }

  // Room for `capacity` records and `runs` runs of one size, set aside
  // whole; its pages are made resident only as records fill them. Throws
  // std::bad_alloc.
  explicit NameKeys(int64_t capacity, int64_t runs = kSizeRunsRoom);
  NameKeys(const NameKeys&) = delete;
  NameKeys& operator=(const NameKeys&) = delete;

  // Adds the next record: `hash` its name's hash (0 where its name is none
  // that can equal an alias; FoldedHash is never 0 in its key), `size` its
  // size byte. Past the room the record is not kept, and full() stays true
  // from then on.
  void Add(uint64_t hash, unsigned size) {
    if (count_ == capacity_) {
      full_ = true;
      return;
    }
    if (run_count_ == 0 ||
        size != runs_[static_cast<size_t>(run_count_ - 1)].size) {
      if (run_count_ == run_room_) {
        full_ = true;
        return;
      }
      runs_[static_cast<size_t>(run_count_++)] = {count_, size};
    }
    keys_[static_cast<size_t>(count_++)] = static_cast<uint32_t>(hash >> 32);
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
    for (int64_t r = 0; r < run_count_; ++r) {
      const Run& run = runs_[static_cast<size_t>(r)];
      const int64_t end =
          r + 1 < run_count_ ? runs_[static_cast<size_t>(r + 1)].first : count_;
      const int64_t step = int64_t{run.size} * kSizeUnit;
      for (int64_t i = run.first; i < end; ++i, offset += step) {
        const uint32_t key = keys_[static_cast<size_t>(i)];
        if (key != 0) visit(AliasEntry{uint64_t{key} << 32, i + 1, offset});
      }
    }
  }

 private:
  // Records from `first` on (up to the next run's) have size byte `size`.
  struct Run {
    int64_t first;
    unsigned size;
  };

  LargePageArray<uint32_t> keys_;
  std::unique_ptr<Run[]> runs_;
  int64_t capacity_ = 0, run_room_ = 0;
  int64_t count_ = 0, run_count_ = 0;
  bool full_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_NAME_KEYS_H_
