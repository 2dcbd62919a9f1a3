// SPDX-License-Identifier: MIT
// A path the command line gave whole (a quoted first word on Windows): it is
// the path, blanks included, and only what follows it is the option code.
#include <gtest/gtest.h>

#include <string>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"

namespace nicktool {
namespace {

// The blank inside the directory name is the point: a split at the first blank would leave C:\MY
// as the path and push the rest into the option code.
constexpr char kPath[] = "C:\\MY BBS\\USER.BBS";

struct WholePathCase {
  const char* name;
  const char* path;
  const char* rest;
  std::string after_banner;
};

TEST(WholePath, IsThePathAndTheRestIsTheOptionCode) {
  // No case stages a file, so the not-found message shows that the code was accepted and which
  // path was tried, in upper case. The joke and the code with inner blanks end in their own
  // messages instead.
  const WholePathCase cases[] = {
      {"alone lists", kPath, "", NotFoundMessage(kPath)},
      {"with an option", kPath, "-ls", NotFoundMessage(kPath)},
      {"trailing blanks dropped", kPath, "-SW  ", NotFoundMessage(kPath)},
      {"joke", kPath, "-LSD", "Real Sysops don't do drugs.  Just Say NO.\r\n"},
      {"blanks before the code are skipped", kPath, "  -LS",
       NotFoundMessage(kPath)},
      {"blanks inside the code stay", kPath, "-L  S",
       "I don't understand -L  S.  Type 'NICKTOOL ?' for help.\r\n\r\n"},
      {"a question mark is a path", "?", "", NotFoundMessage("?")},
      {"lower case is upper-cased", "c:\\my bbs\\user.bbs", "",
       NotFoundMessage(kPath)},
  };
  for (const WholePathCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    system.whole_path = c.path;
    system.command_line = c.rest;
    // The exit status is 0 even when the file is not found or the code is not understood.
    EXPECT_EQ(RunProgram(system), 0);
    EXPECT_EQ(AfterBanner(system.output), c.after_banner);
  }
}

TEST(WholePath, WithBlanksIsOpenedAndBackedUpByTheUsualRules) {
  FakeSystem system;
  // Staged with forward slashes while kPath has backslashes, so the run must treat both spellings
  // as one file.
  system.AddFile("C:/MY BBS/USER.BBS",
                 BuildRecord({"SYSOP", "SYSOP"}) + BuildRecord({"JOHN", "JD"}));
  system.whole_path = kPath;
  system.command_line = "-CS";
  RunProgram(system);
  // Two records go in but the count is 1.
  EXPECT_NE(AfterBanner(system.output).find("and cleared 1 aliases"),
            std::string::npos)
      << system.output;
  EXPECT_EQ(system.files.count("C:/MY BBS/USER.BAK"), 1u);
}

}  // namespace
}  // namespace nicktool
