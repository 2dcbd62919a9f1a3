// SPDX-License-Identifier: MIT
// Whole-program tests of --duplicates and --check on the in-memory system:
// the aliases shared and those that are another's name, what is never
// compared, each finding of --check on a file made to hold it, random bytes,
// and that both only read: no lock, no backup, no write, no other file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/user_record.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr char kUserFile[] = "USER.BBS";

// A run of `code` on `data` as USER.BBS, output redirected; checks that it
// only read the file.
struct LookRun {
  FakeSystem fake;
  int status = -1;

  LookRun(const std::string& data, const std::string& code,
          const std::string& leading = "--exit-status ") {
    fake.command_line = leading + kUserFile + " " + code;
    fake.AddFile(kUserFile, data);
    status = RunProgram(fake);
    EXPECT_EQ(fake.open_handles, 0);
    EXPECT_EQ(fake.files.size(), 1u) << "a file was made";
    EXPECT_EQ(fake.files[kUserFile].data, data);
    EXPECT_TRUE(fake.writes.empty());
    for (const OpKind kind :
         {OpKind::kLock, OpKind::kWrite, OpKind::kCreate, OpKind::kRename,
          OpKind::kRemove, OpKind::kTruncate, OpKind::kSync}) {
      EXPECT_EQ(CountOf(fake.log, kind), 0) << Op{.kind = kind}.Text();
    }
    for (const Op& op : fake.log) {
      EXPECT_FALSE(op.for_writing && op.kind != OpKind::kRename) << op.Text();
    }
  }
  std::string after_banner() const { return AfterBanner(fake.output); }
};

// A line of --duplicates: the listing's, then the record's number.
std::string Line(const std::string& name, const std::string& alias,
                 int record) {
  std::string line = ListingLine(name, alias);
  return line.insert(line.size() - 2, " " + std::to_string(record) + " ");
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// One user of 180 bytes.
UserEntry User(std::string name, std::string alias) {
  return {.name = std::move(name), .alias = std::move(alias)};
}

TEST(DuplicatesTest, AFileWithNoneSaysSo) {
  // MARY ROE's alias is her own name: not a duplicate.
  for (const char* code : {"--duplicates", "--DUPLICATES", "--Duplicates"}) {
    SCOPED_TRACE(code);
    LookRun run(SampleUserFile(), code);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.after_banner(), "No Duplicate Aliases Found.\r\n");
  }
}

TEST(DuplicatesTest, SharedAliasesThenAliasesThatAreNames) {
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  const std::string no_nul(21, 'X');
  const std::string data = UserFileOf({
      User("ALICE", "Ace"),                // 1: shares ACE with 2 and 5
      User("BOB", "ACE"),                  // 2
      User("CAROL", "CAROL"),              // 3: her own name
      User("DAVE", "bob"),                 // 4: BOB's name, shared with 10
      User("ERIN", "ace"),                 // 5
      User("FRANK", no_nul),               // 6: no NUL: never compared
      User(std::string(21, 'x'), no_nul),  // 7: nor equal to this name
      User("GINA", ""),                    // 8: empty aliases are not
      User("HAL", "\x14junk"),             // 9: compared, nor byte 20's
      User("IVY", "\x14junk"),             // 10
      User("JOE", "Bob"),                  // 11
      User("\x82KIM", "\x82k\xE1"),        // 12: only a to z fold
      User("LEN", "\x82K\xE1"),            // 13
      User("MAE", "\x82\xE1"),             // 14: 0x82 is not folded
      User("NED", "\xA2\xE1"),             // 15: ... to 0xA2 (e, acute)
      User("OLA", twenty),                 // 16: a 20-letter alias
      User(twenty + "U", ""),              // 17: a longer name
      User("PAM", "ned"),                  // 18: NED's name
      User("NED", "x"),                    // 19: a second NED
  });
  LookRun run(data, "--duplicates");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.after_banner(),
            Line("ALICE", "Ace", 1) + Line("BOB", "ACE", 2) +
                Line("ERIN", "ace", 5) + "\r\n" + Line("DAVE", "bob", 4) +
                Line("JOE", "Bob", 11) + "\r\n" +
                Line("\x82KIM", "\x82k\xE1", 12) +
                Line("LEN", "\x82K\xE1", 13) + "\r\n" + Line("DAVE", "bob", 4) +
                Line("BOB", "ACE", 2) + "\r\n" + Line("JOE", "Bob", 11) +
                Line("BOB", "ACE", 2) + "\r\n" + Line("PAM", "ned", 18) +
                Line("NED", "\xA2\xE1", 15) + Line("NED", "x", 19) + "\r\n" +
                Lines({"Found 3 duplicate aliases held by 7 users.",
                       "Found 3 aliases that are another user's name."}));
}

TEST(DuplicatesTest, OnlyAliasesThatAreNamesStillGiveBothCounts) {
  LookRun run(UserFileOf({User("ANN", "ben"), User("BEN", "")}),
              "--duplicates");
  EXPECT_EQ(run.after_banner(),
            Line("ANN", "ben", 1) + Line("BEN", "", 2) + "\r\n" +
                Lines({"Found 0 duplicate aliases held by 0 users.",
                       "Found 1 aliases that are another user's name."}));
}

// --- --check ---------------------------------------------------------------

struct CheckCase {
  const char* what;
  std::string data;
  std::vector<std::string> lines;  // between the banner and the last line
  int findings;
};

std::string Records(const std::vector<UserEntry>& entries) {
  return UserFileOf(entries);
}

std::vector<CheckCase> CheckCases() {
  const std::string three = SampleUserFile();
  const std::string zero = Records(
      {User("A", "X"), User("B", "Y"), {.name = "C", .alias = "Z", .size = 0}});
  // Records of 140 and 160 bytes, each size byte inside the next record's
  // name, after its NUL.
  std::string short_ones(840, '.');
  const struct {
    int64_t at;
    unsigned char size;
  } heads[] = {{0, 9}, {180, 7}, {320, 9}, {500, 8}, {660, 9}};
  for (const auto& head : heads) {
    short_ones.replace(head.at, kNameWidth, BuildField("R", kNameWidth));
    short_ones.replace(head.at + kAliasOffset, kAliasWidth,
                       BuildField("", kAliasWidth));
  }
  for (const auto& head : heads) {
    short_ones[head.at + kSizeOffset] = static_cast<char>(head.size);
  }
  return {
      {"a whole file",
       three,
       {"Walked 3 records.", "Counted 3 users.",
        "Record length 180 bytes: 3 records.",
        "The walk ended at the end of the file.",
        "No Duplicate Aliases Found."},
       0},
      {"an empty file",
       "",
       {"Walked 0 records.", "Counted 0 users.",
        "The walk ended at the end of the file.",
        "No Duplicate Aliases Found."},
       0},
      {"a size byte of 0 with bytes after it",
       zero + std::string(18, 'z'),
       {"Walked 3 records.", "Counted 2 users.",
        "Record length 180 bytes: 2 records.",
        "Record 3 at byte 360 has size byte 0, so the walk ended there.",
        "No option reads the 18 bytes after its size byte.",
        "No Duplicate Aliases Found."},
       1},
      {"a size byte of 0 as the file's last byte",
       zero,
       {"Walked 3 records.", "Counted 2 users.",
        "Record length 180 bytes: 2 records.",
        "Record 3 at byte 360 has size byte 0, so the walk ended there.",
        "No option reads the 0 bytes after its size byte.",
        "No Duplicate Aliases Found."},
       0},
      {"a last record cut short",
       three.substr(0, 2 * 180 + 170),
       {"Walked 3 records.", "Counted 3 users.",
        "Record length 180 bytes: 3 records.",
        "The walk ended at the end of the file.",
        "Record 3 at byte 360 is cut short: it lacks 10 bytes.",
        "No Duplicate Aliases Found."},
       1},
      {"bytes past the last whole record",
       three + std::string(161, 'x'),
       {"Walked 3 records.", "Counted 3 users.",
        "Record length 180 bytes: 3 records.",
        "The walk ended at the end of the file.",
        "After the last whole record, 161 bytes are too few for another.",
        // The listing shows the name and alias of those bytes too.
        "Record 4 is the first of 1 names with no NUL byte in their 36 bytes.",
        "Record 4 is the first of 1 aliases with no NUL byte in their 21 "
        "bytes.",
        "No Duplicate Aliases Found."},
       3},
      {"records shorter than 162 bytes",
       short_ones,
       {"Walked 5 records.", "Counted 5 users.",
        "Record length 140 bytes: 1 records.",
        "Record length 160 bytes: 1 records.",
        "Record length 180 bytes: 3 records.",
        "The walk ended at the end of the file.",
        "Record 2 at byte 180 is the first of 2 records shorter than 162 "
        "bytes.",
        "No Duplicate Aliases Found."},
       1},
      {"names and aliases with no NUL, and byte-20 aliases",
       Records({User("A", "\x14"), User(std::string(36, 'N'), "A"),
                User("B", std::string(21, 'a')), User("C", "\x14old"),
                User(std::string(36, 'M'), std::string(21, 'b'))}),
       {"Walked 5 records.", "Counted 5 users.",
        "Record length 180 bytes: 5 records.",
        "The walk ended at the end of the file.",
        "Record 2 is the first of 2 names with no NUL byte in their 36 bytes.",
        "Record 3 is the first of 2 aliases with no NUL byte in their 21 "
        "bytes.",
        "Record 1 is the first of 2 aliases that start with byte 20 (no "
        "alias).",
        "Found 0 duplicate aliases held by 0 users.",
        "Found 1 aliases that are another user's name."},
       2},
      {"duplicates are told but are no finding",
       Records({User("A", "SAME"), User("B", "same")}),
       {"Walked 2 records.", "Counted 2 users.",
        "Record length 180 bytes: 2 records.",
        "The walk ended at the end of the file.",
        "Found 1 duplicate aliases held by 2 users.",
        "Found 0 aliases that are another user's name."},
       0},
  };
}

TEST(CheckTest, EachFindingOnAFileMadeToHoldIt) {
  for (const CheckCase& c : CheckCases()) {
    SCOPED_TRACE(c.what);
    LookRun run(c.data, "--check");
    const std::string last =
        c.findings == 0
            ? "File USER.BBS looks whole."
            : "File USER.BBS has " + std::to_string(c.findings) + " findings.";
    EXPECT_EQ(run.after_banner(), Lines(c.lines) + "\r\n" + last + "\r\n");
    EXPECT_EQ(run.status, c.findings == 0 ? 0 : 8);
  }
}

// The listing's count of users on `data`, from its closing line.
std::string ListedUsers(const std::string& data) {
  FakeSystem fake;
  fake.command_line = std::string(kUserFile) + " -L";
  fake.AddFile(kUserFile, data);
  RunProgram(fake);
  const size_t at = fake.output.rfind("a total of ");
  if (at == std::string::npos) return "";
  const size_t from = at + 11;
  return fake.output.substr(from, fake.output.find(' ', from) - from);
}

TEST(CheckTest, RandomBytesAreWalkedAsTheListingWalksThem) {
  std::mt19937 random(30);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::string data(5000, '\0');
    for (char& c : data) c = static_cast<char>(random() & 0xFF);
    LookRun check(data, "--check");
    const std::string users = ListedUsers(data);
    EXPECT_NE(check.fake.output.find("Counted " + users + " users."),
              std::string::npos)
        << check.fake.output;
    // Random bytes are never whole: no NUL in some name or alias, or a
    // record cut short, at the least.
    EXPECT_EQ(check.status, 8);
    EXPECT_NE(check.fake.output.find("findings."), std::string::npos);
    LookRun duplicates(data, "--duplicates");
    EXPECT_EQ(duplicates.status, 0);
  }
}

TEST(LookTest, NotFoundAndTextAfterTheCode) {
  FakeSystem missing;
  missing.command_line = "--exit-status NOPE.BBS --check";
  EXPECT_EQ(RunProgram(missing), 4);
  EXPECT_EQ(AfterBanner(missing.output), NotFoundMessage("NOPE.BBS"));
  for (const char* code : {"--check x", "--duplicates  ", "--checks"}) {
    SCOPED_TRACE(code);
    FakeSystem fake;
    fake.command_line = std::string("--exit-status USER.BBS ") + code;
    fake.AddFile(kUserFile, SampleUserFile());
    const int status = RunProgram(fake);
    if (std::string(code) == "--duplicates  ") {
      // Trailing blanks are dropped, as for every code.
      EXPECT_EQ(status, 0);
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_NE(fake.output.find("I don't understand"), std::string::npos);
    }
  }
}

// --- On a terminal ------------------------------------------------------

// The output after the banner of --duplicates on a terminal `width` columns
// wide, in UTF-8 or not.
std::string OnTerminal(const std::string& data, int width, bool utf8) {
  FakeSystem fake;
  fake.command_line = std::string(kUserFile) + " --duplicates";
  fake.stdout_redirected = false;
  fake.line_width = width;
  fake.utf8 = utf8;
  fake.AddFile(kUserFile, data);
  EXPECT_EQ(RunProgram(fake), 0);
  // The banner is the first four lines.
  size_t at = 0;
  for (int line = 0; line < 4 && at != std::string::npos; ++line) {
    at = fake.output.find("\r\n", at);
    if (at != std::string::npos) at += 2;
  }
  return at == std::string::npos ? "" : fake.output.substr(at);
}

TEST(DuplicatesTest, OnATerminalTheListingsGlyphsAndFitRule) {
  const std::string data =
      UserFileOf({User("\x82MILE", "\x82mile"), User("ZOE", "\x82MILE")});
  // The columns as a terminal has them: the NUL ending each field shown as
  // a blank, 36 and 21 wide; 0x82 is the PC's e acute.
  const auto line = [](const std::string& name, size_t name_columns,
                       const std::string& alias, size_t alias_columns,
                       int record) {
    return "User: " + name + std::string(36 - name_columns, ' ') +
           "Alias: " + alias + std::string(21 - alias_columns, ' ') + " " +
           std::to_string(record) + " \r\n";
  };
  const std::string wide = OnTerminal(data, 80, true);
  EXPECT_EQ(wide, line("\xC3\xA9MILE", 5, "\xC3\xA9mile", 5, 1) +
                      line("ZOE", 3, "\xC3\xA9MILE", 5, 2) + "\r\n" +
                      line("ZOE", 3, "\xC3\xA9MILE", 5, 2) +
                      line("\xC3\xA9MILE", 5, "\xC3\xA9mile", 5, 1) + "\r\n" +
                      "Found 1 duplicate aliases held by 2 users.\r\n"
                      "Found 1 aliases that are another user's name.\r\n");
  const std::string plain = OnTerminal(data, 80, false);
  EXPECT_EQ(plain.substr(0, line("?MILE", 5, "?mile", 5, 1).size()),
            line("?MILE", 5, "?mile", 5, 1));
  // Narrower, the same items are broken onto more lines, none wider than
  // the terminal.
  const std::string narrow = OnTerminal(data, 40, true);
  EXPECT_NE(narrow, wide);
  EXPECT_EQ(Unbroken(narrow), Unbroken(wide));
  std::string ascii = narrow;
  for (size_t at; (at = ascii.find("\xC3\xA9")) != std::string::npos;) {
    ascii.replace(at, 2, "e");
  }
  for (size_t from = 0, end;
       (end = ascii.find("\r\n", from)) != std::string::npos; from = end + 2) {
    EXPECT_LE(end - from, 40u) << ascii.substr(from, end - from);
  }
}

}  // namespace
}  // namespace nicktool
