// SPDX-License-Identifier: MIT
// The program's texts and output shapes shared by the whole-program tests.
#include "support/program_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace nicktool {

std::string HelpText(std::string_view line_end) {
  // Written out again here, not taken from the program.
  constexpr std::string_view kLines =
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
  // Each newline of the literal, the last one included, becomes `line_end`, so the result ends
  // with a line end too.
  std::string text;
  for (const char c : kLines) {
    if (c == '\n') {
      text += line_end;
    } else {
      text += c;
    }
  }
  return text;
}

// The line end that opens the output counts as the first of the four, so the title line is the
// second of the lines skipped. A wrong title fails the test without stopping it, and the text
// after the fourth line end is still returned.
std::string AfterBanner(const std::string& output) {
  EXPECT_TRUE(output.starts_with("\r\nNICKTOOL 0.07")) << output;
  size_t at = 0;
  for (int line = 0; line < 4; ++line) {
    at = output.find("\r\n", at);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no banner in: " << output;
      return "";
    }
    // Steps over the two bytes just found; otherwise the next search would find the same line end
    // again.
    at += 2;
  }
  return output.substr(at);
}

// `name` may have at most 35 bytes and `alias` at most 20: the subtractions are unsigned, so a
// longer one would wrap to a huge count and the string constructor would throw. A name of 10 bytes
// gets 25 spaces, which puts "Alias: " at byte 41 of the line.
std::string ListingLine(const std::string& name, const std::string& alias,
                        const std::string& end) {
  return "User: " + name + std::string(35 - name.size(), ' ') +
         "Alias: " + alias + std::string(20 - alias.size(), ' ') + end + "\r\n";
}

std::string NotFoundMessage(const std::string& path,
                            std::string_view before_path,
                            std::string_view after_path) {
  return "ERROR: File " + std::string(before_path) + path +
         std::string(after_path) + std::string(kNotFoundAfterPath);
}

std::string RunFailureReport(std::string_view message,
                             std::string_view address) {
  return "\r\n" + std::string(message) + std::string(kRunFailureTail) +
         std::string(address) + "\r\n";
}

// `message` goes into the expression unescaped, so a character such as "(" or "." in it would act
// as regex syntax. The address must be two groups of four digits, with upper-case hexadecimal
// letters.
std::string RunFailureReportPattern(std::string_view message,
                                    std::string_view line_end) {
  return std::string(line_end) + std::string(message) +
         std::string(kRunFailureTail) + "[0-9A-F]{4}:[0-9A-F]{4}" +
         std::string(line_end);
}

// The match must cover everything after the banner, so further output before or after the report
// gives false. Output with too few line ends also fails the calling test, through `AfterBanner`.
bool IsIllegalFunctionCall(const std::string& output) {
  return std::regex_match(
      AfterBanner(output),
      std::regex(RunFailureReportPattern("Illegal function call")));
}

std::vector<std::string> NamesListedAs(
    const std::string& output,
    std::initializer_list<std::string_view> endings) {
  std::vector<std::string> names;
  size_t at = 0;
  while ((at = output.find("User: ", at)) != std::string::npos) {
    const size_t end = output.find("\r\n", at);
    if (end == std::string::npos) break;
    const std::string line = output.substr(at, end - at);
    // Moves on before the ending is checked, so a line that is skipped below is not found again.
    at = end;
    // An empty `endings` list rejects every line, while an empty string in it accepts every line.
    if (std::none_of(
            endings.begin(), endings.end(),
            [&line](std::string_view e) { return line.ends_with(e); })) {
      continue;
    }
    // The name column starts after the 6 bytes of "User: " and is 35 wide, the padding
    // `ListingLine` writes.
    std::string name = line.substr(6, 35);
    // For "ABC" and 32 spaces the last other byte is at 2, so the erase starts at 3. For a column
    // of spaces only, `npos` + 1 wraps to 0 and the name becomes empty.
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> EditedNames(const std::string& output) {
  return NamesListedAs(output, {"cleared.", "swapped."});
}

std::string NotUsedMessage(const std::string& path, const std::string& reason) {
  return "ERROR: File " + path + std::string(kNotUsedAfterPath) + reason +
         ".\r\n\r\n";
}

bool NotUsed(std::string_view output) {
  return output.find(kNotFoundAfterPath) != std::string_view::npos ||
         output.find(kNotUsedAfterPath) != std::string_view::npos;
}

bool IsCannotUseMessage(const std::string& tail, const std::string& path) {
  if (!tail.ends_with("\r\n\r\n")) return false;
  // The closing four bytes come off first, so that the loop below removes only the breaks inside
  // the message.
  std::string line = tail.substr(0, tail.size() - 4);
  // Each search starts again from the front, and each pass shortens the line by two bytes, so the
  // loop ends.
  for (size_t at; (at = line.find("\r\n")) != std::string::npos;) {
    line.erase(at, 2);
  }
  const std::string opening = "ERROR: File " + path;
  // The closing line ends are put back for this comparison because `kNotFoundAfterPath` contains
  // them.
  if (line + "\r\n\r\n" == opening + std::string(kNotFoundAfterPath)) {
    return true;
  }
  // Any reason is accepted here, as long as the line ends in a full stop.
  return line.starts_with(opening + std::string(kNotUsedAfterPath)) &&
         line.ends_with(".");
}

// Nothing is put in place of a break: "ab\r\ncd" becomes "abcd". Line ends at the close of the
// text go as well, so the line compared with it must have none.
std::string Unbroken(std::string text) {
  for (size_t at; (at = text.find("\r\n")) != std::string::npos;) {
    text.erase(at, 2);
  }
  return text;
}

}  // namespace nicktool
