// SPDX-License-Identifier: MIT
// Code page 437 both ways, and UTF-8 pieces into UTF-16.
#include "platform/windows/text_codec.h"

#include <gtest/gtest.h>

namespace nicktool {
namespace {

TEST(Cp437, EveryByteGoesToUtf16AndBack) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    SCOPED_TRACE(b);
    const std::wstring wide = Cp437ToWide(byte);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(WideToCp437(wide), byte);
  }
  EXPECT_EQ(Cp437ToWide("\xE1"), L"\u00DF");
  EXPECT_EQ(WideToCp437(L"\u0101"), "?");  // no best fit: not "a"
}

TEST(Utf8ToWide, HoldsBackASequenceCutBetweenPieces) {
  // U+263A (3 bytes) and U+1F600 (4 bytes, a surrogate pair) cut at every
  // point must come out the same as whole.
  const std::string text =
      "a\xE2\x98\xBA"
      "b\xF0\x9F\x98\x80"
      "c";
  const std::wstring expected =
      L"a\u263Ab\xD83D\xDE00"
      L"c";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    Utf8ToWide decoder;
    std::wstring out;
    decoder.Convert(text.substr(0, cut), &out);
    decoder.Convert(text.substr(cut), &out);
    EXPECT_EQ(out, expected);
  }
}

TEST(Utf8ToWide, MalformedBytesBecomeReplacementCharacters) {
  const struct {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"\x80", L"\uFFFD"},
      {"\xE2\x98"
       "x",
       L"\uFFFDx"},
      {"\xC0\x80", L"\uFFFD"},      // overlong NUL
      {"\xED\xA0\x80", L"\uFFFD"},  // a lone surrogate
      {"\xFF"
       "a",
       L"\uFFFDa"},
  };
  for (const auto& c : cases) {
    Utf8ToWide decoder;
    std::wstring out;
    decoder.Convert(c.in, &out);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace nicktool
