// SPDX-License-Identifier: MIT
// The banner, the usage and version texts, and the dispatch on the whole
// command line and on the option code.
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <utility>

#include "files/path_rules.h"
#include "platform/letter_case.h"

namespace nicktool {

namespace {

// The byte after "0.07" is 0xE1, which the PC shows as a sharp s.
constexpr std::string_view kTitle =
    "NICKTOOL 0.07\xE1:  A Program to List/Clear Aliases from USER.BBS";
constexpr std::string_view kCopyright =
    "Copyright (C) 2026 The NICKTOOL developers.  Free to use and share.";

constexpr std::array<std::string_view, 15> kUsage = {
    "Syntax/Usage:  NICKTOOL <userfile> <option>",
    "",
    "Where <userfile> is the complete path to USER.BBS and <option> is one of",
    "the following:",
    "",
    " -L   Lists All Aliases (default)",
    " -LS  Lists All Aliases that match the User Name",
    " -LD  Lists All Duplicate Aliases [not implemented]",
    " -C   Clears All Aliases",
    " -CS  Clears All Aliases that match the User Name",
    " -CD  Clears All Duplicate Aliases [not implemented]",
    " -LSC Lists All Aliases, Clearing those that match the User Name",
    " -LDC Lists All Aliases, Clearing Duplicates [not implemented]",
    " -SW  Swaps Alias and Realname fields for all users",
    "",
};

// The version lines, in the form GNU tools print them: name and version
// first, so that a script can read the version off the first line.
constexpr std::array<std::string_view, 4> kVersion = {
    "nicktool 0.07 beta",
    "Copyright (C) 2026 The NICKTOOL developers.",
    "License: MIT",
    "There is NO WARRANTY, to the extent permitted by law.",
};

// The help of --help and -h, in the form GNU tools give it: the synopsis,
// one line for each option, and where the rest is written down; each line
// ends in '\n' here. Printable ASCII, each line under 80 columns, so that
// any terminal shows it as it is.
constexpr std::string_view kHelp =
    R"(Usage: nicktool [--explain] [--exit-status] USERFILE [OPTION]
  or:  nicktool [--explain] [--exit-status] USERFILE --restore COPY
  or:  nicktool -h | --help | --version | ?
List, clear or swap the aliases in USERFILE, a board's USER.BBS, in place.
The clearing options first copy it to a backup beside it (USER.BAK).
Options are taken in any letter case.

After USERFILE, one of:
  -L              list every alias (the default)
  -LS             list the aliases that equal the user's name
  -C              clear every alias, after a backup and ten seconds to abort
  -CS             clear the aliases that equal the user's name, after a backup
  -LSC            list every alias and clear those -CS clears, after a backup
  -SW             swap alias and name in each record with an alias; no backup
  --restore COPY  put back the aliases cleared since COPY (a backup) was made
  -LD, -CD, -LDC  duplicate aliases: not implemented

Before USERFILE, as the first arguments:
  --explain       explain on standard error each refusal, failure or early end
  --exit-status   let the exit status say what happened

Alone:
  -h, --help      show this help
  --version       show the version and the licence
  ?               show the DOS program's usage text (so does /? on Windows)

The command line, the output, the messages and the exit status: man nicktool
(nicktool.txt in the Windows .zip). How the file is found, backed up and
edited: behaviour.md (/usr/share/doc/nicktool/behaviour.md.gz in the Debian
package, behaviour.txt in the Windows .zip).
)";

// True for text of whole lines, each ended by '\n', of printable ASCII and
// at most 79 columns.
constexpr bool IsPlainLines(std::string_view text) {
  size_t column = 0;
  for (const char c : text) {
    if (c == '\n') {
      column = 0;
    } else if (c < ' ' || c > '~' || ++column > 79) {
      return false;
    }
  }
  return text.ends_with('\n');
}
static_assert(IsPlainLines(kHelp));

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

CommandTail MakeCommandTail(const RawCommandLine& raw) {
  const std::string_view text = raw.text;
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  CommandTail tail;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\0') break;
    tail.typed += c;
    tail.text += AsciiUpper(c);
  }
  tail.quotes_in_text = raw.quotes_in_text;
  if (raw.whole_path > start) {
    tail.whole_path = std::min(raw.whole_path - start, tail.text.size());
  }
  return tail;
}

std::optional<WholeLineAnswer> FindWholeLineAnswer(
    const CommandTail& command_tail) {
  const std::string_view t = TrimTrailingBlanks(command_tail.text);
  if (t.empty() || command_tail.text.front() == '?') {
    return WholeLineAnswer::kUsage;
  }
  // The tail arrives upper-cased, so the rows take any letter case.
  for (const WholeLineRow& row : kWholeLineTable) {
    if (row.tail == t) return row.answer;
  }
  return std::nullopt;
}

void PrintBanner(ConsoleWriter& out) {
  out.EndLine();
  out.WriteLine(kTitle);
  out.WriteLine(kCopyright);
  out.EndLine();
}

void PrintUsage(ConsoleWriter& out) {
  for (std::string_view line : kUsage) out.WriteLine(line);
}

void PrintVersion(ConsoleWriter& out) {
  for (std::string_view line : kVersion) {
    out.WriteText(line);
    out.EndNativeLine();
  }
}

void PrintHelp(ConsoleWriter& out) {
  std::string_view rest = kHelp;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    out.WriteText(rest.substr(0, end));
    out.EndNativeLine();
    rest.remove_prefix(end + 1);
  }
}

Dispatched Dispatch(const CommandTail& command_tail, ConsoleWriter& out) {
  const std::string_view t = TrimTrailingBlanks(command_tail.text);

  // Only the first blank splits, or the one after a path handed over
  // whole; nothing is trimmed after the split.
  const size_t blank = command_tail.whole_path == 0 ? t.find(' ')
                       : command_tail.whole_path < t.size()
                           ? command_tail.whole_path
                           : std::string_view::npos;
  std::string_view path = t;
  std::string_view code = "-L";
  size_t blanks_after_path = 0;
  if (blank != std::string_view::npos) {
    // The path is kept without the blank, and without the blanks a path
    // handed over whole may end in; they are counted.
    path = TrimTrailingBlanks(t.substr(0, blank));
    blanks_after_path = blank + 1 - path.size();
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
  const std::string_view typed =
      command_tail.typed.size() == command_tail.text.size()
          ? std::string_view(command_tail.typed)
          : std::string_view(command_tail.text);
  if (code.starts_with(kRestoreCode)) {
    // The tail's trailing blanks are gone, so a path follows the blank.
    const size_t at = t.size() - code.size() + kRestoreCode.size();
    const std::optional<std::pair<size_t, size_t>> span =
        CopyPathSpan(t.substr(at), command_tail.quotes_in_text);
    if (span) {
      const std::string_view copy =
          TrimTrailingBlanks(t.substr(at + span->first, span->second));
      return {Invocation{
          std::string(path), std::string(typed.substr(0, path.size())),
          kRestoreOption, blanks_after_path, std::string(copy),
          std::string(typed.substr(at + span->first, copy.size()))}};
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
  return {Invocation{std::string(path),
                     std::string(typed.substr(0, path.size())), *option,
                     blanks_after_path}};
}

}  // namespace nicktool
