// SPDX-License-Identifier: MIT
// The program's one letter-case rule, as DOS applies it to a command tail
// and to names: a to z read as A to Z, every other character as it is.
#ifndef NICKTOOL_PLATFORM_LETTER_CASE_H_
#define NICKTOOL_PLATFORM_LETTER_CASE_H_

namespace nicktool {

// `c` with a to z made A to Z; any other character (bytes 0x80 to 0xFF
// among them) unchanged. For narrow and wide characters alike. Pure.
template <typename Char>
constexpr Char AsciiUpper(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 'a' + 'A') : c;
}

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_LETTER_CASE_H_
