// SPDX-License-Identifier: MIT
// Joining the program's arguments into its command tail.
#include "platform/command_arguments.h"

#include <string_view>

namespace nicktool {

namespace {

bool HoldsInnerBlank(std::string_view argument) {
  const size_t first = argument.find_first_not_of(' ');
  // An empty or all-blank argument stops here, since substr from npos would throw
  // std::out_of_range.
  if (first == std::string_view::npos) return false;
  const size_t last = argument.find_last_not_of(' ');
  return argument.substr(first, last - first + 1).find(' ') !=
         std::string_view::npos;
}

}  // namespace

RawCommandLine CommandLineFromArguments(const std::vector<std::string>& args) {
  RawCommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    // An empty argument still adds its separating blank.
    if (i > 0) line.text += ' ';
    line.text += args[i];
  }
  if (args.size() >= 2 && HoldsInnerBlank(args[0])) {
    // The text begins with this argument untrimmed, so its full size marks the path's end: " a b "
    // gives 5, not 3.
    line.whole_path = args[0].size();
  }
  return line;
}

}  // namespace nicktool
