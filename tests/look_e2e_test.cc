// SPDX-License-Identifier: MIT
// The real binary's --duplicates and --check on real files, on every
// platform: the bytes of its redirected output are written out here once,
// so Linux and Windows give the same bytes for the same file; the run the
// fake makes of a file of random bytes gives the same bytes too; and the
// file and its directory are left as they were.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

const std::string kBanner =
    "\r\n" + std::string(kTitleLine) +
    "Copyright (C) 2026 The NICKTOOL developers.  Free to use and share.\r\n"
    "\r\n";

// A line of --duplicates: the listing's, then the record's number.
std::string Line(const std::string& name, const std::string& alias,
                 int record) {
  std::string line = ListingLine(name, alias);
  return line.insert(line.size() - 2, " " + std::to_string(record) + " ");
}

// Runs nicktool with `args` in a directory holding `data` as USER.BBS;
// checks that the file and the directory are left as they were.
RunResult RunOn(const std::string& data, const std::vector<std::string>& args) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), data);
  const RunResult result =
      RunProgramBinary(NicktoolBinary(), args, {.cwd = dir.path()});
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), data);
  EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"USER.BBS"});
  return result;
}

std::string MixedFile() {
  return UserFileOf({
      {.name = "ALICE", .alias = "Ace"},
      {.name = "BOB", .alias = "ACE"},
      {.name = "CAROL", .alias = "CAROL"},
      {.name = "DAVE", .alias = "bob"},
      {.name = "ERIN", .alias = std::string(21, 'E')},
      {.name = "FAY", .alias = "\x14"},
      {.name = "\x82MILE", .alias = "\x82mile"},
  });
}

TEST(LookE2eTest, DuplicatesGivesTheseBytes) {
  const RunResult result =
      RunOn(MixedFile(), {"--exit-status", "USER.BBS", "--duplicates"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out,
            kBanner + Line("ALICE", "Ace", 1) + Line("BOB", "ACE", 2) + "\r\n" +
                Line("DAVE", "bob", 4) + Line("BOB", "ACE", 2) + "\r\n" +
                "Found 1 duplicate aliases held by 2 users.\r\n" +
                "Found 1 aliases that are another user's name.\r\n");
}

TEST(LookE2eTest, CheckGivesTheseBytes) {
  const RunResult whole = RunOn(MixedFile().substr(0, 4 * 180),
                                {"--exit-status", "USER.BBS", "--CHECK"});
  EXPECT_EQ(whole.exit_status, 0);
  EXPECT_EQ(whole.out, kBanner +
                           "Walked 4 records.\r\n"
                           "Counted 4 users.\r\n"
                           "Record length 180 bytes: 4 records.\r\n"
                           "The walk ended at the end of the file.\r\n"
                           "Found 1 duplicate aliases held by 2 users.\r\n"
                           "Found 1 aliases that are another user's name.\r\n"
                           "\r\n"
                           "File USER.BBS looks whole.\r\n");
  const RunResult findings = RunOn(MixedFile().substr(0, 7 * 180 - 1),
                                   {"--exit-status", "USER.BBS", "--check"});
  EXPECT_EQ(findings.exit_status, 8);
  EXPECT_EQ(findings.out,
            kBanner +
                "Walked 7 records.\r\n"
                "Counted 7 users.\r\n"
                "Record length 180 bytes: 7 records.\r\n"
                "The walk ended at the end of the file.\r\n"
                "Record 7 at byte 1080 is cut short: it lacks 1 bytes.\r\n"
                "Record 5 is the first of 1 aliases with no NUL byte in "
                "their 21 bytes.\r\n"
                "Record 6 is the first of 1 aliases that start with byte 20 "
                "(no alias).\r\n"
                "Found 1 duplicate aliases held by 2 users.\r\n"
                "Found 1 aliases that are another user's name.\r\n"
                "\r\n"
                "File USER.BBS has 2 findings.\r\n");
}

TEST(LookE2eTest, RandomBytesGiveWhatTheFakeGives) {
  std::mt19937 random(5000);
  std::string data(5000, '\0');
  for (char& c : data) c = static_cast<char>(random() & 0xFF);
  for (const char* code : {"--check", "--duplicates"}) {
    SCOPED_TRACE(code);
    FakeSystem fake;
    fake.command_line = std::string("--exit-status USER.BBS ") + code;
    fake.AddFile("USER.BBS", data);
    const int status = RunProgram(fake);
    const RunResult result = RunOn(data, {"--exit-status", "USER.BBS", code});
    EXPECT_EQ(result.exit_status, status);
    EXPECT_EQ(result.out, fake.output);
  }
}

TEST(LookE2eTest, AMissingFileIsNotFound) {
  TempDir dir;
  for (const char* code : {"--check", "--duplicates"}) {
    SCOPED_TRACE(code);
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"--exit-status", "NOPE.BBS", code},
                         {.cwd = dir.path()});
    EXPECT_EQ(result.exit_status, 4);
    EXPECT_EQ(result.out, kBanner + NotFoundMessage("NOPE.BBS"));
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
  }
}

}  // namespace
}  // namespace nicktool
