// SPDX-License-Identifier: MIT
// The command tail of a system that hands the program its arguments one by
// one rather than as one line of text.
#ifndef NICKTOOL_PLATFORM_COMMAND_ARGUMENTS_H_
#define NICKTOOL_PLATFORM_COMMAND_ARGUMENTS_H_

#include <string>
#include <vector>

#include "platform/system.h"

namespace nicktool {

// The arguments (without the program name) joined with one blank each,
// after the leading options (core/leading_options.h) are taken off the
// front into `leading`; "first" below is the first argument after them.
// When there are two or more and the first, with its leading and trailing
// blanks removed, still holds a blank, that whole first argument is the
// path (`whole_path` is its length): a quoted path with blanks in it.
// Otherwise `whole_path` is 0, so a single argument "USER.BBS -LS" still
// splits into a path and an option code.
RawCommandLine CommandLineFromArguments(const std::vector<std::string>& args);

// For a command line handed over as one text: takes the leading options off
// the front of `text` into `leading`, each a whole first word (up to a
// blank) with the blank after it.
void TakeLeadingOptionWords(std::string* text, LeadingOptions* leading);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_COMMAND_ARGUMENTS_H_
