// SPDX-License-Identifier: MIT
// Sorting and searching the chunked alias table, and the hash filter.
#include "scan/alias_table.h"

#include <algorithm>
#include <array>
#include <bit>

namespace nicktool {

namespace {

// A random-access iterator over entries by index, through `at(i)` (the
// i-th entry's reference), for the standard algorithms.
template <typename At>
class IndexIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = AliasEntry;
  using difference_type = std::ptrdiff_t;
  using pointer = AliasEntry*;
  using reference = AliasEntry&;

  IndexIterator() = default;
  IndexIterator(const At* at, int64_t i) : at_(at), i_(i) {}

  reference operator*() const { return (*at_)(i_); }
  pointer operator->() const { return &(*at_)(i_); }
  reference operator[](difference_type n) const { return (*at_)(i_ + n); }
  IndexIterator& operator++() {
    ++i_;
    return *this;
  }
  IndexIterator operator++(int) { return {at_, i_++}; }
  IndexIterator& operator--() {
    --i_;
    return *this;
  }
  IndexIterator operator--(int) { return {at_, i_--}; }
  IndexIterator& operator+=(difference_type n) {
    i_ += n;
    return *this;
  }
  IndexIterator& operator-=(difference_type n) {
    i_ -= n;
    return *this;
  }
  friend IndexIterator operator+(IndexIterator it, difference_type n) {
    return it += n;
  }
  friend IndexIterator operator+(difference_type n, IndexIterator it) {
    return it += n;
  }
  friend IndexIterator operator-(IndexIterator it, difference_type n) {
    return it -= n;
  }
  friend difference_type operator-(const IndexIterator& a,
                                   const IndexIterator& b) {
    return static_cast<difference_type>(a.i_ - b.i_);
  }
  friend bool operator==(const IndexIterator& a, const IndexIterator& b) {
    return a.i_ == b.i_;
  }
  friend auto operator<=>(const IndexIterator& a, const IndexIterator& b) {
    return a.i_ <=> b.i_;
  }

 private:
  const At* at_ = nullptr;
  int64_t i_ = 0;
};

// Sorts the entries `at(from)` to `at(from + n - 1)` in the order `less`
// gives.
template <typename At, typename Less>
void CompareSort(const At& at, int64_t from, int64_t n, Less less) {
  std::sort(IndexIterator<At>(&at, from), IndexIterator<At>(&at, from + n),
            less);
}

constexpr bool HashThenRecord(const AliasEntry& a, const AliasEntry& b) {
  return ByHash(a, b);
}

// The hash's byte at `shift`: the digit the radix sort sorts by.
constexpr unsigned DigitAt(const AliasEntry& e, int shift) {
  return static_cast<unsigned>(e.hash >> shift) & 0xFF;
}

// Up to this many entries a range is sorted by insertion: at random, each
// entry moves past a quarter of them on average.
constexpr int64_t kCompared = 64;

// Sorts the `n` entries from `at(from)` on by hash, then record, by
// insertion: cheap where each entry lies near its place, as after a
// gathering by the hash's byte that left only small ranges unsorted.
template <typename At>
void InsertionSort(const At& at, int64_t from, int64_t n) {
  for (int64_t i = from + 1; i < from + n; ++i) {
    if (!ByHash(at(i), at(i - 1))) continue;
    const AliasEntry e = at(i);
    int64_t j = i;
    do {
      at(j) = at(j - 1);
      --j;
    } while (j > from && ByHash(e, at(j - 1)));
    at(j) = e;
  }
}

// Gathers the `n` entries from `at(from)` on by the hash's byte at `shift`
// (by cycles of swaps, in place), those of each value of the byte together
// in the order of the values; `count` says how many there are of each.
template <typename At>
void GatherByDigit(const At& at, int64_t from, int64_t n, int shift,
                   std::array<int64_t, 256>& count) {
  count.fill(0);
  for (int64_t i = from; i < from + n; ++i) ++count[DigitAt(at(i), shift)];
  std::array<int64_t, 256> head, tail;
  int64_t sum = from;
  for (unsigned d = 0; d < 256; ++d) {
    head[d] = sum;
    sum += count[d];
    tail[d] = sum;
  }
  for (unsigned d = 0; d < 256; ++d) {
    while (head[d] < tail[d]) {
      AliasEntry e = at(head[d]);
      for (unsigned to = DigitAt(e, shift); to != d; to = DigitAt(e, shift)) {
        std::swap(e, at(head[to]++));
      }
      at(head[d]++) = e;
    }
  }
}

// Sorts, after GatherByDigit at `shift` split them as `count` says, the `n`
// entries from `at(from)` on: each range of a byte's value of more than
// kCompared entries by `sort_range(start, count, shift - 8)`; the smaller
// ones, in which each entry lies fewer than kCompared places from its own,
// by one insertion over all `n` (a range of a higher byte's value sorts
// before every entry of a lower one, so no entry leaves its range).
template <typename At, typename SortRange>
void SortGathered(const At& at, int64_t from, int64_t n, int shift,
                  const std::array<int64_t, 256>& count,
                  const SortRange& sort_range) {
  bool unsorted = false;
  int64_t start = from;
  for (unsigned d = 0; d < 256; ++d) {
    if (count[d] > kCompared) {
      sort_range(start, count[d], shift - 8);
    } else {
      unsorted = unsorted || count[d] >= 2;
    }
    start += count[d];
  }
  if (unsorted) InsertionSort(at, from, n);
}

// Sorts the `n` entries from `at(from)` on by hash, then record: by the
// hash's bytes from the one at `shift` down, each gathered in place, the
// small ranges by insertion, and a large range of one hash by comparison.
// The hashes are evenly spread, so each byte splits a range 256 ways.
template <typename At>
void RadixSort(const At& at, int64_t from, int64_t n, int shift) {
  if (n < 2) return;
  if (n <= kCompared) {
    InsertionSort(at, from, n);
    return;
  }
  if (shift < 0) {
    CompareSort(at, from, n, HashThenRecord);
    return;
  }
  std::array<int64_t, 256> count;
  GatherByDigit(at, from, n, shift, count);
  SortGathered(at, from, n, shift, count,
               [&at](int64_t start, int64_t size, int next) {
                 RadixSort(at, start, size, next);
               });
}

// Sorts table[from, to) as RadixSort does from the byte at `shift`, each
// range that lies within one chunk through a plain pointer.
void SortRange(AliasTable& table, int64_t from, int64_t to, int shift) {
  const int64_t n = to - from;
  if (n < 2) return;
  if (from >> AliasTable::kChunkBits == (to - 1) >> AliasTable::kChunkBits) {
    AliasEntry* const first = &table[from];
    RadixSort([first](int64_t i) -> AliasEntry& { return first[i]; }, 0, n,
              shift);
    return;
  }
  const auto at = [&table](int64_t i) -> AliasEntry& { return table[i]; };
  if (n <= kCompared || shift < 0) {
    RadixSort(at, from, n, shift);
    return;
  }
  std::array<int64_t, 256> count;
  GatherByDigit(at, from, n, shift, count);
  SortGathered(at, from, n, shift, count,
               [&table](int64_t start, int64_t size, int next) {
                 SortRange(table, start, start + size, next);
               });
}

}  // namespace

void AliasTable::SortByHash(int64_t from, int64_t to) {
  // Within one chunk the entries lie side by side.
  SortRange(*this, from, to, 56);
}

void AliasTable::SortByRecord(int64_t from, int64_t to) {
  if (to - from < 2) return;
  const auto less = [](const AliasEntry& a, const AliasEntry& b) {
    return ByRecord(a, b);
  };
  if (from >> kChunkBits == (to - 1) >> kChunkBits) {
    AliasEntry* const first = &(*this)[from];
    std::sort(first, first + (to - from), less);
  } else {
    CompareSort([this](int64_t i) -> AliasEntry& { return (*this)[i]; }, from,
                to - from, less);
  }
}

int64_t AliasTable::LowerBound(uint64_t hash, int64_t from, int64_t to) const {
  int64_t low = from, count = to - from;
  while (count > 0) {
    const int64_t half = count / 2;
    if ((*this)[low + half].hash < hash) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return low;
}

HashFilter::HashFilter(int64_t expected) {
  // A word per two hashes, rounded up to a power of two: 4 KiB to 4 MiB, at
  // most 8 bytes per hash where there are more than 1,024, and small enough
  // to stay in the processor's caches where there are few.
  constexpr uint64_t kFewest = 512, kMost = uint64_t{1} << 19;
  const uint64_t wanted = std::clamp<uint64_t>(
      static_cast<uint64_t>(std::max<int64_t>(expected, 0)) / 2, kFewest,
      kMost);
  const uint64_t words = std::bit_ceil(wanted);
  words_ = std::make_unique<uint64_t[]>(static_cast<size_t>(words));
  mask_ = static_cast<size_t>(words - 1);
}

}  // namespace nicktool
