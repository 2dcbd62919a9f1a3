// SPDX-License-Identifier: MIT
// Joining the program's arguments into its command tail.
#include "platform/command_arguments.h"

#include <string_view>

namespace nicktool {

namespace {

bool HoldsInnerBlank(std::string_view argument) {
  const size_t first = argument.find_first_not_of(' ');
  // An empty or all-blank argument ends here, so both positions below are valid; " a b " gives 1
  // and 3, and the blank is sought in "a b".
  if (first == std::string_view::npos) return false;
  const size_t last = argument.find_last_not_of(' ');
  return argument.substr(first, last - first + 1).find(' ') !=
         std::string_view::npos;
}

}  // namespace

RawCommandLine CommandLineFromArguments(const std::vector<std::string>& args) {
  RawCommandLine line;
  size_t first = 0;
  while (first < args.size() && TakeLeadingOption(args[first], &line.leading)) {
    ++first;
  }
  for (size_t i = first; i < args.size(); ++i) {
    if (i > first) line.text += ' ';
    line.text += args[i];
  }
  if (args.size() >= first + 2 && HoldsInnerBlank(args[first])) {
    // The text starts with this argument unchanged, so its full size, outer blanks included, marks
    // where the path ends: 5 for " a b ".
    line.whole_path = args[first].size();
  }
  return line;
}

void TakeLeadingOptionWords(std::string* text, LeadingOptions* leading) {
  for (;;) {
    const size_t start = text->find_first_not_of(' ');
    if (start == std::string::npos) return;
    const size_t end = text->find(' ', start);
    // Without a closing blank, `end - start` is still a huge count, which substr cuts at the
    // text's end.
    const std::string_view word =
        std::string_view(*text).substr(start, end - start);
    if (!TakeLeadingOption(word, leading)) return;
    // For a last word, `end + 1` would wrap to 0 and erase nothing.
    text->erase(0, end == std::string::npos ? text->size() : end + 1);
  }
}

}  // namespace nicktool
