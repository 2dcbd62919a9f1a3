// SPDX-License-Identifier: MIT
// The text rules every layer applies alike: DOS's one letter-case rule, as
// it applies it to a command tail and to names (a to z read as A to Z), and
// the trailing blanks a command line's words lose.
#ifndef NICKTOOL_CORE_TEXT_H_
#define NICKTOOL_CORE_TEXT_H_

#include <string_view>

namespace nicktool {

// `c` with a to z made A to Z; any other character (bytes 0x80 to 0xFF
// among them) unchanged. For narrow and wide characters alike. Pure.
template <typename Char>
constexpr Char AsciiUpper(Char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 'a' + 'A') : c;
}

// `text` without its trailing blanks (0x20 only; tabs stay). Pure.
constexpr std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace nicktool

#endif  // NICKTOOL_CORE_TEXT_H_
