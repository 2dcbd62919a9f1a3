// SPDX-License-Identifier: MIT
// The program's answers to its command line, from the banner to the end:
// each case runs in-process on the fake system and as the real binary with
// its output redirected, and both must print exactly the same bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "platform/command_arguments.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

constexpr char kEol[] = "\r\n";

// The shared title line without its line end.
constexpr std::string_view kTitleText =
    kTitleLine.substr(0, kTitleLine.size() - 2);

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kEol;
  return text;
}

const std::string kBanner =
    std::string(kEol) + std::string(kTitleLine) +
    Lines({
        "Copyright (C) 2026 The NICKTOOL developers.  Free to use and share.",
        "",
    });

const std::string kUsage = Lines({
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
});

// GNU style: the name and version on the first line, each line ending as
// the system's own lines end (not as the program's listing lines do).
std::string NativeLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + std::string(NativeLineEnd());
  }
  return text;
}

const std::string kVersion = NativeLines({
    "nicktool 0.07 beta",
    "Copyright (C) 2026 The NICKTOOL developers.",
    "License: MIT",
    "There is NO WARRANTY, to the extent permitted by law.",
});

const std::string kHelpText = HelpText(NativeLineEnd());

const std::string kJoke = Lines({"Real Sysops don't do drugs.  Just Say NO."});

const std::string kNotImplemented =
    Lines({"The -LD, -CD, and -LDC options are not yet implemented.", ""});

constexpr char kHuh[] = "I don't understand ";              // 19 bytes
constexpr char kHelp[] = ".  Type 'NICKTOOL ?' for help.";  // 30 bytes

// The unrecognised-option answer, with `between1` and `between2` the line
// breaks (or nothing) that the fit rule puts before and after the code.
std::string NotUnderstood(const std::string& code, const char* between1 = "",
                          const char* between2 = "") {
  return kHuh + std::string(between1) + code + between2 + kHelp + kEol + kEol;
}

// An option code of `length` bytes with no blank in it.
std::string LongCode(size_t length) {
  return "-" + std::string(length - 1, 'X');
}

struct DispatchCase {
  std::string name;
  std::vector<std::string> args;
  std::string after_banner;
  // False for the answer that comes without the banner: `after_banner` is
  // then the whole output.
  bool banner = true;
};

// Names the case in test output, in place of its raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

const std::string kPath = "C:\\BBS\\USER.BBS";

std::vector<DispatchCase> Cases() {
  return {
      // The usage text.
      {"NoTail", {}, kUsage},
      {"BlanksOnly", {"  ", " "}, kUsage},
      {"EmptyArgument", {""}, kUsage},
      {"QuestionMark", {"?"}, kUsage},
      {"QuestionMarkFirst", {"?X"}, kUsage},
      {"QuestionMarkAfterBlanks", {"  ?", kPath, "-L"}, kUsage},
      // The help alone, with no banner, its lines ended as the version's.
      {"Help", {"--help"}, kHelpText, false},
      {"HelpInAnyCaseWithBlanks", {" --HeLp ", " "}, kHelpText, false},
      {"ShortHelp", {"-h"}, kHelpText, false},
      {"ShortHelpUpperCase", {"-H"}, kHelpText, false},
      {"ShortHelpWithBlanks", {" -h ", " "}, kHelpText, false},
      // The version lines alone, with no banner.
      {"Version", {"--version"}, kVersion, false},
      {"VersionUpperCase", {"--VERSION"}, kVersion, false},
      {"VersionWithBlanks", {" --Version", " "}, kVersion, false},
      // Anywhere else they are a path or an option code like any other.
      {"HelpAsCode", {kPath, "--help"}, NotUnderstood("--HELP")},
      {"HelpAsPath", {"--help", "-XY"}, NotUnderstood("-XY")},
      {"HelpWithMore", {"--help", "-L"}, NotFoundMessage("--HELP")},
      {"HelpAfterQuestionMark", {"?", "--help"}, kUsage},
      {"ShortHelpAsCode", {kPath, "-h"}, NotUnderstood("-H")},
      {"ShortHelpAsPath", {"-h", "-L"}, NotFoundMessage("-H")},
      {"ShortHelpInAPath", {"./-h"}, NotFoundMessage("./-H")},
      {"ShortHelpWithMore", {"-hx"}, NotFoundMessage("-HX")},
      {"VersionAsCode", {kPath, "--version"}, NotUnderstood("--VERSION")},
      {"VersionAsPath", {"--version", "-L"}, NotFoundMessage("--VERSION")},
      // The joke and the codes that are not implemented.
      {"Joke", {kPath, "-LSD"}, kJoke},
      {"JokeLowerCase", {kPath, "-lsd"}, kJoke},
      {"NotImplementedLd", {kPath, "-LD"}, kNotImplemented},
      {"NotImplementedCd", {kPath, "-CD"}, kNotImplemented},
      {"NotImplementedLdc", {kPath, "-LDC"}, kNotImplemented},
      {"NotImplementedAfterLeadingBlanks", {"  ", "X", "-ld"}, kNotImplemented},
      // Unrecognised codes.
      {"DoubleBlankBeforeCode", {kPath, "", "-LS"}, NotUnderstood(" -LS")},
      {"QuotedBlankBeforeCode", {kPath, " -LS"}, NotUnderstood(" -LS")},
      {"CodeWithInnerBlank", {kPath, "-L", "EXTRA"}, NotUnderstood("-L EXTRA")},
      {"QuestionMarkAsCode", {kPath, "?"}, NotUnderstood("?")},
      {"UnknownCode", {kPath, "-x"}, NotUnderstood("-X")},
      {"TrailingTabIsKept", {kPath, "-L\t"}, NotUnderstood("-L\t")},
      {"CodeNotUpperCasedBeyondZ", {kPath, "-l\xE1"}, NotUnderstood("-L\xE1")},
      // The fit rule on an 80-column line: 19 bytes, the code, 30 bytes.
      {"HelpExactlyFillsLine",
       {kPath, LongCode(31)},
       NotUnderstood(LongCode(31))},
      {"HelpOneByteTooLong",
       {kPath, LongCode(32)},
       NotUnderstood(LongCode(32), "", kEol)},
      {"CodeExactlyFillsLine",
       {kPath, LongCode(61)},
       NotUnderstood(LongCode(61), "", kEol)},
      {"CodeOneByteTooLong",
       {kPath, LongCode(62)},
       NotUnderstood(LongCode(62), kEol, kEol)},
      {"CodePastLineWidth",
       {kPath, LongCode(81)},
       NotUnderstood(LongCode(81), kEol, kEol)},
      {"CodeOf256Bytes",
       {kPath, LongCode(256)},
       NotUnderstood(LongCode(256), kEol, kEol)},
      // Codes that pass dispatch reach the scan, which cannot find the file.
      {"ListLowerCaseReachesScan", {kPath, "-ls"}, NotFoundMessage(kPath)},
      {"ListReachesScan", {kPath, "-L"}, NotFoundMessage(kPath)},
      {"SwapReachesScan", {kPath, "-SW"}, NotFoundMessage(kPath)},
      {"TrailingBlanksDropped", {kPath, "-ls", " "}, NotFoundMessage(kPath)},
      {"PathAloneMeansList", {kPath}, NotFoundMessage(kPath)},
      {"TabIsAPath", {"\t"}, NotFoundMessage("\t")},
      {"LoneCodeIsAPath", {"-L"}, NotFoundMessage("-L")},
      // A first argument with a blank inside, followed by more, is the path.
      {"PathWithBlankAndCode",
       {"c:\\my bbs\\user.bbs", "-ls"},
       NotFoundMessage("C:\\MY BBS\\USER.BBS")},
      {"PathWithBlankAndEmptyCode",
       {"my bbs/user.bbs", ""},
       NotFoundMessage("MY BBS/USER.BBS")},
      {"PathWithBlankAndTwoWordCode",
       {"my bbs/user.bbs", "-L", "x"},
       NotUnderstood("-L X")},
      // A single argument is a command tail as ever.
      {"PathWithBlankAlone",
       {"my bbs/user.bbs"},
       NotUnderstood("BBS/USER.BBS")},
      {"PathAndCodeInOneArgument",
       {"user.bbs -ls"},
       NotFoundMessage("USER.BBS")},
      // --restore takes a path; the user file is looked for first.
      {"RestoreWithoutPath", {kPath, "--restore"}, NotUnderstood("--RESTORE")},
      {"RestoreWithBlankOnly",
       {kPath, "--restore", " "},
       NotUnderstood("--RESTORE")},
      {"RestoreJoinedToItsPath",
       {kPath, "--restoreX.BAK"},
       NotUnderstood("--RESTOREX.BAK")},
      {"RestoreReachesTheUserFile",
       {kPath, "--restore", "c:\\bbs\\user.bak"},
       NotFoundMessage(kPath)},
      {"RestoreAsPath", {"--restore", "x"}, NotUnderstood("X")},
  };
}

// The whole output of the case.
std::string Expected(const DispatchCase& c) {
  return (c.banner ? kBanner : "") + c.after_banner;
}

class DispatchTest : public testing::TestWithParam<DispatchCase> {};

TEST_P(DispatchTest, InProcess) {
  FakeSystem system;
  const RawCommandLine line = CommandLineFromArguments(GetParam().args);
  system.command_line = line.text;
  system.whole_path = line.whole_path;
  system.stdout_redirected = true;
  system.line_width = 80;
  EXPECT_EQ(RunProgram(system), 0);
  EXPECT_EQ(system.output, Expected(GetParam()));
  EXPECT_EQ(system.writes.size(), 0u);
  EXPECT_EQ(system.open_handles, 0);
  EXPECT_EQ(system.finish_calls, 1);
}

// The two leading options change nothing on standard output, and the tail
// after them is read as the whole command line.
TEST_P(DispatchTest, InProcessAfterTheLeadingOptions) {
  for (const std::vector<std::string>& leading :
       {std::vector<std::string>{"--explain"},
        std::vector<std::string>{"--EXIT-STATUS", "--Explain"}}) {
    FakeSystem system;
    std::vector<std::string> args = leading;
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const RawCommandLine line = CommandLineFromArguments(args);
    system.command_line = line.text;
    system.whole_path = line.whole_path;
    EXPECT_TRUE(line.leading.explain);
    EXPECT_EQ(line.leading.exit_status, leading.size() == 2);
    RunProgram(system);
    EXPECT_EQ(system.output, Expected(GetParam())) << leading[0];
    EXPECT_EQ(system.writes.size(), 0u);
  }
}

TEST_P(DispatchTest, RealBinary) {
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  const RunResult result =
      RunProgramBinary(NicktoolBinary(), GetParam().args, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Expected(GetParam()));
  EXPECT_EQ(result.err, "");
}

TEST_P(DispatchTest, RealBinaryAfterTheLeadingOptions) {
  TempDir dir;
  std::vector<std::string> args = {"--exit-status", "--explain"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RunResult result =
      RunProgramBinary(NicktoolBinary(), args, {.cwd = dir.path()});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, Expected(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Answers, DispatchTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<DispatchCase>& info) {
                           return info.param.name;
                         });

TEST(Banner, SecondLineHoldsTheSingleByteE1) {
  const RunResult result = RunProgramBinary(NicktoolBinary(), {"?"});
  const size_t start = result.out.find(kEol) + 2;
  const size_t end = result.out.find(kEol, start);
  ASSERT_NE(end, std::string::npos);
  const std::string line = result.out.substr(start, end - start);
  EXPECT_EQ(
      line,
      "NICKTOOL 0.07\xE1:  A Program to List/Clear Aliases from USER.BBS");
  int high_bytes = 0;
  for (unsigned char c : line) high_bytes += c >= 0x80 ? 1 : 0;
  EXPECT_EQ(high_bytes, 1);
  EXPECT_EQ(line.substr(13, 4), "\xE1:  ");
}

TEST(Banner, ShowsSharpSOnAUtf8Console) {
  FakeSystem system;
  system.stdout_redirected = false;
  system.utf8 = true;
  system.command_line = "?";
  RunProgram(system);
  EXPECT_EQ(system.output.substr(0, 2 + kTitleText.size() + 3),
            std::string(kEol) +
                "NICKTOOL 0.07\xC3\x9F:  A Program to List/Clear Aliases "
                "from USER.BBS" +
                kEol);
}

TEST(FitRule, LongItemBreaksEvenWhenTheLineIsWideEnough) {
  // On a 1000-column line only the length rule can break before the code.
  const struct {
    size_t length;
    const char* before;
  } cases[] = {{255, ""}, {256, kEol}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    FakeSystem system;
    system.line_width = 1000;
    system.command_line = kPath + " " + LongCode(c.length);
    RunProgram(system);
    EXPECT_EQ(system.output,
              kBanner + NotUnderstood(LongCode(c.length), c.before));
  }
}

}  // namespace
}  // namespace nicktool
