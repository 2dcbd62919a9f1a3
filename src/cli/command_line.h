// SPDX-License-Identifier: MIT
// The front of the program: the command tail, the banner, the usage text and
// the option dispatch with its answers.
#ifndef NICKTOOL_CLI_COMMAND_LINE_H_
#define NICKTOOL_CLI_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>

#include "console/console_writer.h"
#include "core/invocation.h"

namespace nicktool {

// Applies the command-tail rules to the raw command line: leading blanks
// skipped, cut at the first CR or NUL, a to z upper-cased.
std::string MakeCommandTail(std::string_view raw);

// Prints the four banner lines.
void PrintBanner(ConsoleWriter& out);

// Answers the usage request and the option codes that do no work and
// returns nothing, after which the program ends; otherwise returns the path
// and the option's row, having printed nothing. With `whole_path` (the
// command line gave the path as one word, the tail rules already applied)
// that is the path and `command_tail` only what followed it: no usage test,
// no split.
std::optional<Invocation> Dispatch(
    std::string_view command_tail, ConsoleWriter& out,
    const std::optional<std::string>& whole_path = std::nullopt);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_COMMAND_LINE_H_
