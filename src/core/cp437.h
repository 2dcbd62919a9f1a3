// SPDX-License-Identifier: MIT
// The PC's character set (code page 437), for showing bytes on a terminal
// that speaks Unicode.
#ifndef NICKTOOL_CORE_CP437_H_
#define NICKTOOL_CORE_CP437_H_

#include <string>

namespace nicktool {

// The code point of the glyph the PC screen shows for `byte`. Never fails.
char32_t Cp437Glyph(unsigned char byte);

// The UTF-8 encoding of `code_point`.
std::string Utf8Encode(char32_t code_point);

}  // namespace nicktool

#endif  // NICKTOOL_CORE_CP437_H_
