// SPDX-License-Identifier: MIT
// Converting text between the forms the Windows port meets: the command
// line and file names in UTF-16, the user file's code page 437, and the
// PC's bytes the console writer produces for a console.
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

// Turns a stream of pieces in the console writer's PC form
// (GlyphForm::kPcBytes) into UTF-16 by the code-page-437 table: a byte from
// 0x20 up becomes its glyph, a NUL gives the next byte's glyph (however
// low), and any other byte below 0x20 (a line end's) stays the control
// character it is. A NUL cut from its byte between two pieces is held.
class PcBytesToWide final {
 public:
  // Appends the UTF-16 form of `piece` (and of whatever was held back) to
  // `out`.
  void Convert(std::string_view piece, std::wstring* out);

 private:
  bool escaped_ = false;  // the last piece ended with a NUL
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_TEXT_CODEC_H_
