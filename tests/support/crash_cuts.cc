// SPDX-License-Identifier: MIT
// The enumeration of power cuts: subsets of each file's pieces, the other
// files at none or all, and the prefixes of each directory's changes.
#include "support/crash_cuts.h"

#include <map>
#include <random>

namespace nicktool {

namespace {

using Pieces = std::vector<bool>;

// A subset of `count` pieces drawn from `random`.
Pieces DrawnSubset(size_t count, std::mt19937_64& random) {
  Pieces kept(count);
  uint64_t bits = 0;
  for (size_t i = 0; i < count; ++i) {
    // One draw serves 64 pieces: piece 63 takes the top bit of the first, and piece 64 the lowest
    // bit of the second.
    if (i % 64 == 0) bits = random();
    kept[i] = ((bits >> (i % 64)) & 1) != 0;
  }
  return kept;
}

// The subsets of `count` pieces tried for one file.
std::vector<Pieces> SubsetsOf(size_t count, int64_t point, size_t file,
                              int drawn) {
  std::vector<Pieces> subsets;
  if (count <= kEverySubsetUpTo) {
    // Bit i of the mask decides piece i, so two pieces give 00, 10, 01 and 11 in that order. A
    // count of 0 gives one empty subset, and the limit of 8 keeps this to 256 subsets.
    for (uint32_t mask = 0; mask < (1u << count); ++mask) {
      Pieces kept(count);
      for (size_t i = 0; i < count; ++i) kept[i] = ((mask >> i) & 1) != 0;
      subsets.push_back(std::move(kept));
    }
    return subsets;
  }
  // None and all are put in by hand because the draws may miss them; with `drawn` at 0 they are
  // the only two.
  subsets.push_back(Pieces(count, false));
  subsets.push_back(Pieces(count, true));
  for (int seed = 0; seed < drawn; ++seed) {
    // Seeding from the point, the file's position and the seed makes a failing cut come back on
    // the next run, and gives different files different draws.
    std::seed_seq sequence{static_cast<uint64_t>(point),
                           static_cast<uint64_t>(file),
                           static_cast<uint64_t>(seed)};
    std::mt19937_64 random(sequence);
    subsets.push_back(DrawnSubset(count, random));
  }
  return subsets;
}

// Every way of keeping a prefix of each directory's changes, each added to
// a copy of `base`.
std::vector<FakeDisk::Kept> WithEveryPrefix(
    const FakeDisk::Kept& base, const std::map<std::string, size_t>& changes) {
  // Each directory multiplies the cuts by its count plus one: directories with 2 and 1 changes
  // turn one base into 3 * 2 = 6 cuts. With no changes the base comes back alone.
  std::vector<FakeDisk::Kept> cuts = {base};
  for (const auto& [directory, count] : changes) {
    std::vector<FakeDisk::Kept> longer;
    for (const FakeDisk::Kept& cut : cuts) {
      for (size_t n = 0; n <= count; ++n) {
        longer.push_back(cut);
        longer.back().changes[directory] = n;
      }
    }
    cuts = std::move(longer);
  }
  return cuts;
}

}  // namespace

std::vector<FakeDisk::Kept> CutsAround(const FakeDisk& disk, int64_t point,
                                       int drawn) {
  const std::map<uint64_t, size_t> pieces = disk.UnsyncedPieces();
  const std::map<std::string, size_t> changes = disk.UnsyncedChanges();
  // Without this case the loop over files would run zero times and the directories' prefixes would
  // go untried. If there are no changes either, the answer is one cut that keeps nothing.
  if (pieces.empty()) return WithEveryPrefix({}, changes);
  std::vector<FakeDisk::Kept> cuts;
  size_t index = 0;
  for (const auto& [id, count] : pieces) {
    const size_t others = pieces.size() - 1;
    for (const Pieces& subset : SubsetsOf(count, point, index, drawn)) {
      // Each other file doubles the work. Files of 2 and 3 pieces and one directory with 1 change
      // give (4 + 8) * 2 * 2 = 48 cuts. Cuts with every file at none or all come up once around
      // each file and are not merged. The shift needs fewer than 32 other files.
      for (uint32_t mask = 0; mask < (1u << others); ++mask) {
        FakeDisk::Kept base;
        base.pieces[id] = subset;
        size_t other = 0;
        for (const auto& [other_id, other_count] : pieces) {
          if (other_id == id) continue;
          // `other` advances only for files that are not skipped, so the mask's bits are used
          // without a gap.
          base.pieces[other_id] =
              Pieces(other_count, ((mask >> other++) & 1) != 0);
        }
        for (FakeDisk::Kept& cut : WithEveryPrefix(base, changes)) {
          cuts.push_back(std::move(cut));
        }
      }
    }
    ++index;
  }
  return cuts;
}

FakeDisk::Kept DrawnCut(const FakeDisk& disk, uint64_t seed) {
  std::seed_seq sequence{seed};
  std::mt19937_64 random(sequence);
  FakeDisk::Kept cut;
  // One generator feeds the files first and the directories after, so a change in the order of
  // these draws changes the cut a seed stands for.
  for (const auto& [id, count] : disk.UnsyncedPieces()) {
    cut.pieces[id] = DrawnSubset(count, random);
  }
  for (const auto& [directory, count] : disk.UnsyncedChanges()) {
    // The modulus is one more than the count so that the whole list can be kept: 3 changes give a
    // prefix of 0 to 3.
    cut.changes[directory] = static_cast<size_t>(random() % (count + 1));
  }
  return cut;
}

// Piece 0 is the leftmost digit, and every part ends in "; ", the last one too. A cut with no
// files or directories gives an empty text.
std::string CutText(const FakeDisk::Kept& kept) {
  std::string text;
  for (const auto& [id, pieces] : kept.pieces) {
    text += "#" + std::to_string(id) + " ";
    for (const bool piece : pieces) text += piece ? '1' : '0';
    text += "; ";
  }
  for (const auto& [directory, count] : kept.changes) {
    text += "'" + directory + "': " + std::to_string(count) + "; ";
  }
  return text;
}

}  // namespace nicktool
