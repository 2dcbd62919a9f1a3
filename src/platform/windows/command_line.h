// SPDX-License-Identifier: MIT
// Reading the program's command tail from the raw Windows command line, as
// DOS handed a program its tail.
#ifndef NICKTOOL_PLATFORM_WINDOWS_COMMAND_LINE_H_
#define NICKTOOL_PLATFORM_WINDOWS_COMMAND_LINE_H_

#include <string>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// The command line without the program's name, by the Windows rules: a
// first word in double quotes up to the closing quote, else up to the first
// blank or tab. The character that ended the name stays in the result.
std::wstring_view DropProgramName(std::wstring_view command_line);

// The command tail in code page 437, once the leading options (each a whole
// first word, core/leading_options.h) and the blank after each are taken
// off into `leading`. A first word in double quotes is the
// user file's path whole, without its quotes and blanks included: it starts
// the text, and `whole_path` is its length (the rest follows after one
// blank). A tail that is exactly "/?" (blanks aside) is handed on as "?",
// the usage request. Any other double quotes stay in the text
// (`quotes_in_text`). Never fails.
RawCommandLine ReadCommandTail(std::wstring_view command_line);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_COMMAND_LINE_H_
