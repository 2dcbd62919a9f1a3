// SPDX-License-Identifier: MIT
// The command tail the way a Windows program receives it: one raw line,
// from which the program's name is taken off.
#include "platform/windows/command_line.h"

#include "platform/windows/text_codec.h"

namespace nicktool {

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

CommandTailParts ReadCommandTail(std::wstring_view command_line) {
  CommandTailParts parts;
  parts.tail = WideToCp437(DropProgramName(command_line));
  const std::string& tail = parts.tail;
  const size_t first = tail.find_first_not_of(' ');
  if (first == std::string::npos) return parts;
  const size_t last = tail.find_last_not_of(' ');
  if (tail.compare(first, last - first + 1, "/?") == 0) {
    parts.tail = "?";
    return parts;
  }
  if (tail[first] != '"') return parts;
  const size_t close = tail.find('"', first + 1);
  if (close == std::string::npos) {
    parts.whole_path = tail.substr(first + 1);
    parts.tail.clear();
    return parts;
  }
  parts.whole_path = tail.substr(first + 1, close - first - 1);
  size_t rest = close + 1;
  if (rest < tail.size() && tail[rest] == ' ') ++rest;
  parts.tail = tail.substr(rest);
  return parts;
}

}  // namespace nicktool
