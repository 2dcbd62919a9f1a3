// SPDX-License-Identifier: MIT
// The command tail rules, and the dispatch on the whole command line and on
// the option code.
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/command_path.h"
#include "core/text.h"

namespace nicktool {

namespace {

// A command tail that is answered whole, upper-cased as the tail arrives.
struct WholeLineRow {
  std::string_view tail;
  WholeLineAnswer answer;
};

constexpr std::array<WholeLineRow, 3> kWholeLineTable = {{
    {"--HELP", WholeLineAnswer::kHelp},
    {"-H", WholeLineAnswer::kHelp},
    {"--VERSION", WholeLineAnswer::kVersion},
}};

// The option code of --restore, with the blank before the copy's path.
constexpr std::string_view kRestoreCode = "--RESTORE ";

// Where the copy's path lies in `path` (the tail after kRestoreCode, which
// is not empty): all of it, or, where double quotes are in the text and it
// begins with one, what lies inside them (to the end when none closes).
// Nothing when more text follows the closing quote.
std::optional<std::pair<size_t, size_t>> CopyPathSpan(std::string_view path,
                                                      bool quotes_in_text) {
  if (!quotes_in_text || path.front() != '"') return {{0, path.size()}};
  const size_t close = path.find('"', 1);
  if (close == std::string_view::npos) return {{1, path.size() - 1}};
  if (close + 1 != path.size()) return std::nullopt;
  return {{1, close - 1}};
}

}  // namespace

CommandTail::CommandTail(std::string typed, size_t whole_path,
                         bool quotes_in_text)
    : typed_(std::move(typed)),
      whole_path_(std::min(whole_path, typed_.size())),
      quotes_in_text_(quotes_in_text) {
  text_.reserve(typed_.size());
  for (const char c : typed_) text_ += AsciiUpper(c);
}

CommandTail MakeCommandTail(const RawCommandLine& raw) {
  const std::string_view text = raw.text;
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  // The tail ends at its first CR or NUL.
  constexpr std::string_view kEnds("\r\0", 2);
  const size_t end = std::min(text.find_first_of(kEnds, start), text.size());
  return CommandTail(std::string(text.substr(start, end - start)),
                     raw.whole_path > start ? raw.whole_path - start : 0,
                     raw.quotes_in_text);
}

std::optional<WholeLineAnswer> FindWholeLineAnswer(
    const CommandTail& command_tail) {
  const std::string_view t = TrimTrailingBlanks(command_tail.text());
  if (t.empty() || t.front() == '?') {
    return WholeLineAnswer::kUsage;
  }
  // The tail arrives upper-cased, so the rows take any letter case.
  for (const WholeLineRow& row : kWholeLineTable) {
    if (row.tail == t) return row.answer;
  }
  return std::nullopt;
}

Dispatched Dispatch(const CommandTail& command_tail, ConsoleWriter& out) {
  const std::string_view t = TrimTrailingBlanks(command_tail.text());
  // The same bytes before a to z were upper-cased, which the paths are
  // made of.
  const std::string_view typed = command_tail.typed();

  // Only the first blank splits, or the one after a path handed over
  // whole; nothing is trimmed after the split.
  const size_t whole_path = command_tail.whole_path();
  const size_t blank = whole_path == 0         ? t.find(' ')
                       : whole_path < t.size() ? whole_path
                                               : std::string_view::npos;
  size_t path_length = t.size();
  std::string_view code = "-L";
  size_t blanks_after_path = 0;
  if (blank != std::string_view::npos) {
    // The path is kept without the blank, and without the blanks a path
    // handed over whole may end in; they are counted.
    path_length = TrimTrailingBlanks(t.substr(0, blank)).size();
    blanks_after_path = blank + 1 - path_length;
    code = t.substr(blank + 1);
  }

  if (code == "-LSD") {
    out.WriteLine("Real Sysops don't do drugs.  Just Say NO.");
    return {std::nullopt, DispatchEnd::kJoke};
  }
  if (code == "-CD" || code == "-LD" || code == "-LDC") {
    out.WriteLine("The -LD, -CD, and -LDC options are not yet implemented.");
    out.EndLine();
    return {std::nullopt, DispatchEnd::kNotImplemented};
  }
  CommandPath user_file =
      MakeCommandPath(typed.substr(0, path_length), blanks_after_path);
  if (code.starts_with(kRestoreCode)) {
    // The tail's trailing blanks are gone, so a path follows the blank.
    const size_t at = t.size() - code.size() + kRestoreCode.size();
    const std::optional<std::pair<size_t, size_t>> span =
        CopyPathSpan(t.substr(at), command_tail.quotes_in_text());
    if (span) {
      return {Invocation{
          std::move(user_file), kRestoreOption,
          MakeCommandPath(typed.substr(at + span->first, span->second))}};
    }
  }
  const OptionRow* const option = FindOption(code);
  if (option == nullptr) {
    out.WriteText("I don't understand ");
    out.WriteText(code);
    out.WriteLine(".  Type 'NICKTOOL ?' for help.");
    out.EndLine();
    const bool copy_path_wanted =
        code == kRestoreCode.substr(0, kRestoreCode.size() - 1) ||
        code.starts_with(kRestoreCode);
    return {std::nullopt, copy_path_wanted ? DispatchEnd::kCopyPathWanted
                                           : DispatchEnd::kNotUnderstood};
  }
  return {Invocation{std::move(user_file), *option}};
}

}  // namespace nicktool
