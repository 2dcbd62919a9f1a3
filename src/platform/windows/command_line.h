// SPDX-License-Identifier: MIT
// Reading the program's command tail from the raw Windows command line, as
// DOS handed a program its tail.
#ifndef NICKTOOL_PLATFORM_WINDOWS_COMMAND_LINE_H_
#define NICKTOOL_PLATFORM_WINDOWS_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>

namespace nicktool {

// What the command line holds after the program's name, in code page 437.
struct CommandTailParts {
  // The tail as typed. When `whole_path` is set: only what follows the
  // quoted path, less the one blank that separated the two.
  std::string tail;
  // A first word in double quotes, without its quotes, blanks included.
  std::optional<std::string> whole_path;
};

// The command line without the program's name, by the Windows rules: a
// first word in double quotes up to the closing quote, else up to the first
// blank or tab. The character that ended the name stays in the result.
std::wstring_view DropProgramName(std::wstring_view command_line);

// Splits the raw command line. A tail that is exactly "/?" (blanks aside)
// is handed on as "?", the usage request. Never fails.
CommandTailParts ReadCommandTail(std::wstring_view command_line);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_COMMAND_LINE_H_
