// SPDX-License-Identifier: MIT
// Converting text between the forms the Windows port meets: the command
// line and file names in UTF-16, the user file's code page 437, and the
// UTF-8 the console writer produces for a console.
#ifndef NICKTOOL_PLATFORM_WINDOWS_TEXT_CODEC_H_
#define NICKTOOL_PLATFORM_WINDOWS_TEXT_CODEC_H_

#include <string>
#include <string_view>

namespace nicktool {

// UTF-16 text as code page 437 bytes, one byte per character; a character
// that code page lacks becomes "?" (no "best fit" look-alike). Never fails.
std::string WideToCp437(std::wstring_view wide);

// Code page 437 bytes as UTF-16, one character per byte (bytes below 0x20
// stay control characters, as a file name needs them). Never fails.
std::wstring Cp437ToWide(std::string_view bytes);

// Turns a stream of UTF-8 pieces into UTF-16. A sequence cut between two
// pieces is held back until its rest arrives; a malformed byte becomes
// U+FFFD. Characters beyond U+FFFF become surrogate pairs.
class Utf8ToWide final {
 public:
  // Appends the UTF-16 form of `piece` (and of whatever was held back) to
  // `out`.
  void Convert(std::string_view piece, std::wstring* out);

 private:
  void Decode(unsigned char byte, std::wstring* out);

  char32_t code_point_ = 0;
  int needed_ = 0;      // continuation bytes still to come
  char32_t least_ = 0;  // the least code point the sequence may encode
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_TEXT_CODEC_H_
