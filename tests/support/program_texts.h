// SPDX-License-Identifier: MIT
// The program's own texts and output shapes that many whole-program tests
// compare against, written out here once.
#ifndef NICKTOOL_TESTS_SUPPORT_PROGRAM_TEXTS_H_
#define NICKTOOL_TESTS_SUPPORT_PROGRAM_TEXTS_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace nicktool {

// The banner's title line, with its single byte 0xE1.
inline constexpr std::string_view kTitleLine =
    "NICKTOOL 0.07\xE1:  A Program to List/Clear Aliases from USER.BBS\r\n";

// The warning before the clear-all abort window, with its empty line.
inline constexpr std::string_view kClearAllWarning =
    "WARNING:  You have selected the -C option, which will clear ALL the "
    "Aliases\r\n"
    "in your userfile.  In case you have done something silly and selected "
    "this\r\n"
    "option by accident, you now have 10 seconds to press any key to "
    "abort.\r\n"
    "\r\n";

// The help of --help and -h, its lines ended by `line_end`.
std::string HelpText(std::string_view line_end);

// What redirected output holds after the four banner lines; fails the
// calling test (and returns "") when it has no banner.
std::string AfterBanner(const std::string& output);

// A listing line as redirected output has it: the NUL that ends each field
// is left out, so the name column is 35 bytes and the alias column 20;
// `end` ("cleared." or "swapped.") comes before the line end.
std::string ListingLine(const std::string& name, const std::string& alias,
                        const std::string& end = "");

// What follows the path in the failure trap's message, its empty line too.
inline constexpr std::string_view kNotFoundAfterPath =
    " not found.  Type 'NICKTOOL ?' for help.\r\n\r\n";

// What comes between the path and the reason in the refusal line of a file
// this program's own rules refuse.
inline constexpr std::string_view kNotUsedAfterPath = " not used: ";

// The refusal line for `path` with `reason`, on one line, and its empty
// line.
std::string NotUsedMessage(const std::string& path, const std::string& reason);

// Whether `output` ends the run with the not-found message or a refusal
// line: the user file (or the copy) was not used.
bool NotUsed(std::string_view output);

// `text` with its line ends taken out, to compare a line the fit rule may
// have broken with the line as one.
std::string Unbroken(std::string text);

// Whether `tail` is exactly the not-found message or a refusal line for
// `path`, and its empty line, wherever the fit rule broke its line.
bool IsCannotUseMessage(const std::string& tail, const std::string& path);

// The failure trap's message for `path` and its empty line; `before_path`
// and `after_path` are the line breaks (or nothing) that the fit rule puts
// before and after the path. With neither it is on one line.
std::string NotFoundMessage(const std::string& path,
                            std::string_view before_path = "",
                            std::string_view after_path = "");

// The run-time failure report: its line is the message, then this text and
// an address; the prompt follows it when nothing is redirected.
inline constexpr std::string_view kRunFailureTail =
    " in line No line number in module NICKTOOL at address ";
inline constexpr std::string_view kAnyKeyPrompt =
    "Hit any key to return to system";

// The report for `message` at `address`: a line end, then the report's line.
std::string RunFailureReport(std::string_view message,
                             std::string_view address);

// A regular expression for the same report at any address, its line ends
// `line_end` (a terminal's output with its carriage returns taken out has
// "\n").
std::string RunFailureReportPattern(std::string_view message,
                                    std::string_view line_end = "\r\n");

// Whether `output`, after the banner, is exactly the "Illegal function
// call" report (redirected, at any address).
bool IsIllegalFunctionCall(const std::string& output);

// The names on the whole listing lines of `output` that end in one of
// `endings`, in order, their padding taken off. A line cut short at the end
// (output a reader did not take while a run ended by a signal) is not
// counted.
std::vector<std::string> NamesListedAs(
    const std::string& output, std::initializer_list<std::string_view> endings);
// The names listed as "cleared." or "swapped.".
std::vector<std::string> EditedNames(const std::string& output);

// Names a test by its option code parameter (a TestParamInfo whose param is
// the code): "-LSC" becomes "LSC".
struct OptionCodeName {
  template <typename ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c) {
      if (*c != '-') name += *c;
    }
    return name;
  }
};

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_PROGRAM_TEXTS_H_
