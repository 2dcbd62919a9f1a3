// SPDX-License-Identifier: MIT
// The program's fixed texts: the banner, the usage text of the DOS program,
// and the help and version lines in the form GNU tools give them.
#include "cli/texts.h"

#include <array>
#include <string_view>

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
  --duplicates    list the aliases users share or that are another's name
  --check         say whether USERFILE is whole; neither of these two writes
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

}  // namespace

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

}  // namespace nicktool
