// SPDX-License-Identifier: MIT
// Folding and hashing texts: only a to z and A to Z fold, eight bytes at a
// time as one at a time, and the hash sees every byte of the text and none
// after it.
#include "scan/folded_text.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace nicktool {
namespace {

TEST(FoldedText, EightBytesFoldAsEachByteAlone) {
  std::mt19937_64 random(7);
  for (int value = 0; value < 256; ++value) {
    for (int at = 0; at < 8; ++at) {
      char bytes[8];
      for (char& b : bytes) b = static_cast<char>(random());
      bytes[at] = static_cast<char>(value);
      uint64_t word;
      std::memcpy(&word, bytes, 8);
      const uint64_t folded = FoldLetters(word);
      char got[8];
      std::memcpy(got, &folded, 8);
      for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(got[i], FoldLetter(bytes[i]))
            << "byte " << int(static_cast<unsigned char>(bytes[i]));
      }
    }
  }
}

TEST(FoldedText, OnlyTheAsciiLettersAreOne) {
  const struct {
    std::string a, b;
    bool equal;
  } kCases[] = {
      {"John Doe", "JOHN DOE", true},
      {"jd", "JD", true},
      {"JD", "JD ", false},  // a blank counts
      {"[DARK]", "{DARK}", false},
      {"@HOME", "`HOME", false},
      {"CAF\x82", "caf\x90", false},  // PC letters past z are not folded
      {"", "", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(FoldedEqual(c.a, c.b), c.equal);
    // Hashes of texts that are not equal may still meet; these do not.
    const auto hash = [](const std::string& text) {
      std::string field = text;
      field.resize(kAliasWidth, '\0');
      return FoldedHash(field, text.size(), 1);
    };
    EXPECT_EQ(hash(c.a) == hash(c.b), c.equal);
  }
  EXPECT_EQ(Folded("Mixed case 1\xE1z"), "MIXED CASE 1\xE1Z");
}

TEST(FoldedText, TheHashSeesEveryByteOfTheTextAndNoneAfterIt) {
  std::mt19937_64 random(11);
  for (size_t length = 0; length <= kLongestAliasText; ++length) {
    SCOPED_TRACE(length);
    std::string text;
    for (size_t i = 0; i < length; ++i) {
      text += static_cast<char>('a' + random() % 26);
    }
    // The field goes on with bytes of any kind after the text.
    std::string field = text + std::string(kNameWidth, '\xFF');
    const uint64_t hash = FoldedHash(field, length, 42);
    std::string other_tail = text + std::string(kNameWidth, 'x');
    EXPECT_EQ(FoldedHash(other_tail, length, 42), hash);
    EXPECT_EQ(FoldedHash(Folded(field), length, 42), hash);
    EXPECT_NE(FoldedHash(field, length, 43), hash);
    // A change of any one byte of the text changes the hash.
    std::set<uint64_t> seen = {hash};
    for (size_t i = 0; i < length; ++i) {
      std::string changed = field;
      changed[i] = changed[i] == '0' ? '1' : '0';
      EXPECT_TRUE(seen.insert(FoldedHash(changed, length, 42)).second) << i;
    }
    // So does the length, with the same bytes in the field.
    if (length < kLongestAliasText) {
      EXPECT_NE(FoldedHash(field, length + 1, 42), hash);
    }
  }
}

}  // namespace
}  // namespace nicktool
