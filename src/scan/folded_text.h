// SPDX-License-Identifier: MIT
// A field's text as --duplicates compares it: the bytes before its first NUL,
// with the letters a to z and A to Z taken as one; its length, its hash and
// the comparison of two such texts.
#ifndef NICKTOOL_SCAN_FOLDED_TEXT_H_
#define NICKTOOL_SCAN_FOLDED_TEXT_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/user_record.h"

namespace nicktool {

// The longest text an alias field holds with a NUL after it; a longer name
// can equal no alias.
inline constexpr size_t kLongestAliasText = kAliasWidth - 1;

// `word`'s eight bytes with each of a to z made A to Z; every other byte,
// those of 0x80 and above included, as it is.
constexpr uint64_t FoldLetters(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  constexpr uint64_t kHighs = 0x8080808080808080;
  const uint64_t low7 = word & kLow7;
  // The high bit of each byte: its low seven bits are at least 'a'; more
  // than 'z'. No sum carries into the next byte.
  const uint64_t from_a = low7 + 0x1F1F1F1F1F1F1F1F;
  const uint64_t past_z = low7 + 0x0505050505050505;
  const uint64_t lower = from_a & ~past_z & ~word & kHighs;
  return word - (lower >> 2);
}

// The byte `c` as FoldLetters folds it.
constexpr char FoldLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two texts are equal with letters folded: the same length, and
// each byte the same once folded.
bool FoldedEqual(std::string_view a, std::string_view b);

// `text` with its letters folded (for tests and messages).
std::string Folded(std::string_view text);

namespace folded_text_internal {

// The eight bytes at `p`, as the machine holds them.
inline uint64_t Load(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

}  // namespace folded_text_internal

// The hash of the first `length` bytes of `field` (at most
// kLongestAliasText), folded, mixed with `seed`: equal for texts that are
// FoldedEqual, and for others equal only by chance. Its high 32 bits are
// never all 0 (which may stand for no text). `field` is the whole field the
// text starts, at least eight bytes wide; no byte past `length` counts.
//
// The text is read as up to three words, the last of them ending at the
// text's end (overlapping the one before it), so that for one length every
// byte of the text is in exactly the words read and no byte after it is.
inline uint64_t FoldedHash(std::string_view field, size_t length,
                           uint64_t seed) {
  using folded_text_internal::Load;
  const char* const p = field.data();
  uint64_t first = 0, second = 0, third = 0;
  if (length >= 8) {
    first = Load(p);
    if (length > 16) {
      second = Load(p + 8);
      third = Load(p + length - 8);
    } else if (length > 8) {
      second = Load(p + length - 8);
    }
  } else if (length > 0) {
    // Only the text's own bytes: the first `length` of the eight in memory
    // order.
    uint64_t mask = ~uint64_t{0};
    if constexpr (std::endian::native == std::endian::little) {
      mask >>= 64 - 8 * length;
    } else {
      mask <<= 64 - 8 * length;
    }
    first = Load(p) & mask;
  }
  // Each word joins a state that the seed started, by a step that is a
  // bijection (a multiplication by an odd number, then the high half folded
  // into the low): a third of the work of mixing each word in full, for the
  // look's pass hashes every record's name.
  const auto step = [](uint64_t x, uint64_t odd) {
    x *= odd;
    return x ^ (x >> 32);
  };
  uint64_t h = step(FoldLetters(first) ^ seed ^ (length * 0x9E3779B97F4A7C15),
                    0xBF58476D1CE4E5B9);
  h = step(h ^ FoldLetters(second), 0x94D049BB133111EB);
  h = step(h ^ FoldLetters(third), 0xFF51AFD7ED558CCD);
  return h >> 32 != 0 ? h : h | uint64_t{1} << 32;
}

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_FOLDED_TEXT_H_
