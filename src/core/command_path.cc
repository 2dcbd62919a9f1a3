// SPDX-License-Identifier: MIT
// A command line's path in its three spellings.
#include "core/command_path.h"

#include "core/text.h"

namespace nicktool {

CommandPath MakeCommandPath(std::string_view typed, size_t blanks_after) {
  const std::string_view path = TrimTrailingBlanks(typed);
  CommandPath made{.shown = {},
                   .typed = std::string(path),
                   .system = {},
                   .blanks_after = blanks_after};
  made.shown.reserve(path.size());
  made.system.reserve(path.size());
  for (const char c : path) {
    made.shown += AsciiUpper(c);
    made.system += c == '\\' ? '/' : c;
  }
  return made;
}

}  // namespace nicktool
