// SPDX-License-Identifier: MIT
// The command tail the way a Windows program receives it: one raw line,
// from which the program's name is taken off.
#include "platform/windows/command_line.h"

#include "platform/command_arguments.h"
#include "platform/windows/text_codec.h"

namespace nicktool {

// Turns the raw Windows command line into the program's command tail. DropProgramName cuts the
// name off as a view into the caller's text, and ReadCommandTail converts the remainder to code
// page 437, has the leading options taken off, and then looks at the first word for "/?" or a
// quoted path.
std::wstring_view DropProgramName(std::wstring_view command_line) {
  if (!command_line.empty() && command_line.front() == L'"') {
    const size_t close = command_line.find(L'"', 1);
    if (close == std::wstring_view::npos) return {};
    return command_line.substr(close + 1);
  }
  const size_t end = command_line.find_first_of(L" \t");
  if (end == std::wstring_view::npos) return {};
  return command_line.substr(end);
}

RawCommandLine ReadCommandTail(std::wstring_view command_line) {
  RawCommandLine raw;
  raw.quotes_in_text = true;
  raw.text = WideToCp437(DropProgramName(command_line));
  TakeLeadingOptionWords(&raw.text, &raw.leading);
  // Copied because raw.text is overwritten below while the pieces are still cut from the tail.
  const std::string tail = raw.text;
  const size_t first = tail.find_first_not_of(' ');
  if (first == std::string::npos) return raw;
  const size_t last = tail.find_last_not_of(' ');
  if (tail.compare(first, last - first + 1, "/?") == 0) {
    raw.text.assign(1, '?');  // not `= "?"`: a false -Wrestrict in GCC 12
    return raw;
  }
  if (tail[first] != '"') return raw;
  const size_t close = tail.find('"', first + 1);
  // An unclosed quote makes the path run to the end of the tail.
  const size_t path_end = close == std::string::npos ? tail.size() : close;
  raw.text = tail.substr(first + 1, path_end - first - 1);
  // Measured before the rest is appended, so it counts the path alone.
  raw.whole_path = raw.text.size();
  if (close != std::string::npos) {
    size_t rest = close + 1;
    // Skips one blank because one is added back: `"USER.BBS"  -LS` gives `USER.BBS  -LS`, and
    // `"USER.BBS"-LS` gives `USER.BBS -LS`.
    if (rest < tail.size() && tail[rest] == ' ') ++rest;
    if (rest < tail.size()) raw.text += ' ' + tail.substr(rest);
  }
  return raw;
}

}  // namespace nicktool
