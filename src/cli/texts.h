// SPDX-License-Identifier: MIT
// The program's fixed texts: the banner every run begins with, the usage
// text, the help and the version lines.
#ifndef NICKTOOL_CLI_TEXTS_H_
#define NICKTOOL_CLI_TEXTS_H_

#include "console/console_writer.h"

namespace nicktool {

// Prints the four banner lines.
void PrintBanner(ConsoleWriter& out);

// Prints the usage text (after the banner).
void PrintUsage(ConsoleWriter& out);

// Prints the help: the synopsis, a line for each option and where the
// rules are written down, each line ending as the system's own lines end.
void PrintHelp(ConsoleWriter& out);

// Prints the version lines: the name and version, the copyright, the
// licence and the warranty, each ending as the system's own lines end.
void PrintVersion(ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_CLI_TEXTS_H_
