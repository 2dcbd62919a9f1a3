// The front of the program: the command tail, the banner, the usage text and
// the option dispatch with its answers.
#ifndef NICKTOOL_CLI_COMMAND_LINE_H_
#define NICKTOOL_CLI_COMMAND_LINE_H_

#include <string>
#include <string_view>

#include "console/console_writer.h"

namespace nicktool {

// What a valid command asks for.
struct Invocation {
  // The path as typed (upper-cased), ending with the blank that separated it
  // from the option code when one followed.
  std::string user_file_path;
  // One of "-L", "-LS", "-C", "-CS", "-LSC", "-SW".
  std::string option_code;
};

// Applies the command-tail rules to the raw command line: leading blanks
// skipped, cut at the first CR or NUL, a to z upper-cased.
std::string MakeCommandTail(std::string_view raw);

// Prints the four banner lines.
void PrintBanner(ConsoleWriter& out);

// Answers the usage request and the option codes that do no work, each of
// which ends the program; otherwise returns the path and the option code.
Invocation Dispatch(std::string_view command_tail, ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_COMMAND_LINE_H_
