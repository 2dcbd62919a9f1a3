// SPDX-License-Identifier: MIT
// Code page 437 both ways, and the console writer's PC bytes into UTF-16.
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

TEST(PcBytesToWide, GlyphsByTheTableControlBytesAfterANulLineEndsAsThey) {
  // A NUL before a low byte asks for its glyph, also cut between pieces; a
  // low byte alone (a line end's) stays a control character.
  const std::string text("A\0\x01\xB1\0\x0D\r\n\x7F\xFF\0\0", 12);
  const std::wstring expected = L"A\u263A\u2592\u266A\r\n\u2302\u00A0 ";
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    PcBytesToWide decoder;
    std::wstring out;
    decoder.Convert(text.substr(0, cut), &out);
    decoder.Convert(text.substr(cut), &out);
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
}  // namespace nicktool
