// SPDX-License-Identifier: MIT
// Which records each option code deals with, how their listing line looks,
// and the exact bytes its clearing and swapping writes put in the file.
#include "scan/record_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console_writer.h"
#include "scan/field_io.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"
#include "support/scan_oracle.h"

namespace nicktool {
namespace {

using namespace std::string_literals;

// FirstNul does the search and FieldText only cuts after its result. The table covers fields
// shorter than eight bytes, which go to a plain find, and one longer field with no NUL; the loops
// below cover the word-wise path.
TEST(FieldText, EndsAtAndIncludesTheFirstNul) {
  const struct {
    std::string field;
    std::string text;
  } cases[] = {
      {"JD\0xx\0y"s, "JD\0"s},
      {"\0JD"s, "\0"s},
      {"NO NUL AT ALL", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FieldText(c.field), c.text) << c.field;
  }
  // Fields of the record's widths, and of a word or two, with the first NUL
  // at every place or none, among bytes that a word-wise search could take
  // for a NUL (a 1 after a NUL, bytes with the high bit set); a second NUL
  // after the first.
  for (const size_t width : {size_t{8}, size_t{9}, size_t{21}, size_t{36}}) {
    // A byte of 1 above a NUL is the false flag to provoke: subtracting the ones borrows out of
    // the NUL, the 1 turns into 0xFF, and it is flagged as well. 0x80 and 0xFF have their high bit
    // set but are masked out by ~word. Width 8 needs just the last word, 9 reads words at 0 and 1,
    // 21 at 0, 8 and 13, and 36 at 0, 8, 16, 24 and 28.
    for (const char fill : {'A', '\x01', '\x80', '\xFF'}) {
      // The last round, with `nul` equal to `width`, leaves the field without a NUL.
      for (size_t nul = 0; nul <= width; ++nul) {
        std::string field(width, fill);
        if (nul < width) field[nul] = '\0';
        // One fill byte stays between the two NULs, so the byte right after the first is still the
        // fill being tried.
        if (nul + 2 < width) field[nul + 2] = '\0';
        SCOPED_TRACE(testing::Message() << "width " << width << ", NUL at "
                                        << nul << ", fill " << int{fill});
        EXPECT_EQ(FirstNul(field), field.find('\0'));
        EXPECT_EQ(FieldText(field),
                  nul < width ? field.substr(0, nul + 1) : std::string());
      }
    }
  }
}

// 20 is 0x14, so 0x15 is its nearest neighbour that must count as an alias. Only the first byte
// decides: the text SUE after the mark does not make the field an alias.
TEST(AliasIsEmpty, FirstByteZeroOrTwenty) {
  const struct {
    std::string alias;
    bool empty;
  } cases[] = {
      {BuildField("", 21), true},      {BuildField("\x14SUE", 21), true},
      {BuildField(" SUE", 21), false}, {BuildField("SUE", 21), false},
      {BuildField("\xE1", 21), false}, {BuildField("\x15", 21), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AliasIsEmpty(c.alias), c.empty)
        << static_cast<int>(static_cast<unsigned char>(c.alias[0]));
  }
}

// One record in an in-memory file, processed once with a given option code.
struct Processed {
  std::string output;
  // The writes in the order they were made, which the swap checks rely on.
  std::vector<FakeSystem::WriteRecord> writes;
  std::string file;
  ScanTally tally;
};

// Lays out one 180-byte record with the name at 0 and the alias at 72, runs a single Edit on it
// and hands back what came of it. `name` must be 36 bytes and `alias` 21, or replace() would shift
// the bytes behind them; `code` must be one FindOption knows, as its result is used unchecked.
Processed ProcessOne(std::string_view code, const std::string& name,
                     const std::string& alias, bool redirected = true,
                     int width = 80) {
  FakeSystem system;
  system.stdout_redirected = redirected;
  system.line_width = width;
  // The dots stand for bytes outside both fields, so a write that strays shows up in the file.
  std::string record(180, '.');
  record.replace(0, 36, name);
  record.replace(72, 21, alias);
  system.AddFile("USER.BBS", record);
  Processed result;
  {
    std::unique_ptr<File> file = system.Open("USER.BBS", OpenMode::kReadWrite);
    DirectFieldIo io(*file);
    ConsoleWriter out(system);
    // The fields are handed over as views of the caller's strings and not read back from the file,
    // so the two agree only because the record was built from the same strings.
    RecordEditor(*FindOption(code), io, out, result.tally)
        .Edit({0, name, alias});
    // Text may still sit in the writer's buffer, so this has to come before the output is copied.
    out.Flush();
  }
  result.output = system.output;
  result.writes = system.writes;
  result.file = system.files["USER.BBS"].data;
  return result;
}

// A match needs the NULs to fall in the same place: JOHN DO has its NUL at byte 7, where JOHN DOE
// has an E, so a mere prefix does not match. Both functions are held to the same table.
TEST(AliasMatchesName, ComparesTheTextsWithTheirNulByte) {
  const std::string name36 = std::string(36, 'N');
  const std::string alias21 = std::string(21, 'N');
  const struct {
    std::string name;
    std::string alias;
    bool match;
  } cases[] = {
      // The bytes after the NUL do not take part.
      {BuildField("JOHN DOE", 36, 'x'), BuildField("JOHN DOE", 21, 'y'), true},
      {BuildField("JOHN DOE", 36), BuildField("john doe", 21), false},
      {BuildField("JOHN DOE", 36), BuildField("JOHN DO", 21), false},
      {BuildField("JOHN", 36), BuildField("JOHN DOE", 21), false},
      {BuildField(std::string(20, 'A'), 36),
       BuildField(std::string(20, 'A'), 21), true},
      // Neither field holds a NUL byte: both texts are empty.
      {name36, alias21, true},
      {name36, BuildField("", 21), false},
      {BuildField(std::string(21, 'N'), 36), alias21, false},
      {BuildField("", 36), BuildField("", 21), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FieldText(c.name)) + " / " +
                 std::string(FieldText(c.alias)));
    EXPECT_EQ(AliasMatchesName(c.name, c.alias), c.match);
    EXPECT_EQ(AliasEqualsName(c.name, c.alias), c.match);
    // The editor's own form of the match agrees wherever there is an
    // alias to match.
    if (AliasIsEmpty(c.alias)) continue;
    // Edit returns on an empty alias before it looks for a match, so the row with two empty texts
    // matches above yet would count 0 here; hence the skip.
    EXPECT_EQ(ProcessOne("-LS", c.name, c.alias).tally.found, c.match ? 1 : 0);
  }
}

// The rows show how listing and clearing part ways: -LS and -CS pass over an alias that differs
// from the name, while -LSC lists every alias but clears only a matching one. -C and -SW edit
// whatever alias there is.
TEST(RecordEditor, OptionTable) {
  enum Edit { kNothing, kClear, kSwap };
  // The name is always JOHN DOE; `alias` is the alias's text.
  const struct {
    const char* code;
    const char* alias;
    bool listed;
    Edit edit;
  } cases[] = {
      {"-L", "JOHN DOE", true, kNothing},
      {"-L", "JD", true, kNothing},
      {"-L", "", false, kNothing},
      {"-LS", "JOHN DOE", true, kNothing},
      {"-LS", "JD", false, kNothing},
      {"-LS", "john doe", false, kNothing},
      {"-C", "JOHN DOE", true, kClear},
      {"-C", "JD", true, kClear},
      {"-C", "", false, kNothing},
      {"-CS", "JOHN DOE", true, kClear},
      {"-CS", "JD", false, kNothing},
      {"-CS", "john doe", false, kNothing},
      {"-LSC", "JOHN DOE", true, kClear},
      {"-LSC", "JD", true, kNothing},
      {"-LSC", "john doe", true, kNothing},
      {"-SW", "JD", true, kSwap},
      {"-SW", "", false, kNothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " alias " + c.alias);
    const Processed p =
        ProcessOne(c.code, BuildField("JOHN DOE", 36), BuildField(c.alias, 21));
    const char* tail = c.edit == kClear  ? "cleared."
                       : c.edit == kSwap ? "swapped."
                                         : "";
    EXPECT_EQ(p.output, c.listed ? ListingLine("JOHN DOE", c.alias, tail) : "");
    EXPECT_EQ(p.tally.found, c.listed ? 1 : 0);
    EXPECT_EQ(p.tally.cleared, c.edit == kClear ? 1 : 0);
    EXPECT_EQ(p.tally.swapped, c.edit == kSwap ? 1 : 0);
    // The editor never counts passes; that is left to the walk.
    EXPECT_EQ(p.tally.passes, 0);
    switch (c.edit) {
      case kNothing:
        EXPECT_TRUE(p.writes.empty());
        break;
      case kClear:
        ASSERT_EQ(p.writes.size(), 1u);
        EXPECT_EQ(p.writes[0].offset, 72);
        // 20 bytes of a 21-byte field: the last alias byte is not written.
        EXPECT_EQ(p.writes[0].bytes, std::string(20, '\0'));
        break;
      case kSwap:
        ASSERT_EQ(p.writes.size(), 2u);
        // The name is written before the alias, and 35 of its 36 bytes are replaced.
        EXPECT_EQ(p.writes[0].offset, 0);
        EXPECT_EQ(p.writes[0].bytes.size(), 35u);
        EXPECT_EQ(p.writes[1].offset, 72);
        EXPECT_EQ(p.writes[1].bytes.size(), 20u);
        break;
    }
  }
}

TEST(RecordEditor, AFirstAliasByteOfTwentyIsNeverTouched) {
  // The name equals the alias's text, so the matching codes would take it
  // but for the mark.
  const std::string name = BuildField("\x14JOHN DOE", 36);
  const std::string alias = BuildField("\x14JOHN DOE", 21);
  for (const char* code : {"-L", "-LS", "-C", "-CS", "-LSC", "-SW"}) {
    const Processed p = ProcessOne(code, name, alias);
    EXPECT_EQ(p.output, "") << code;
    // Edit tests for the mark before anything else, so the record is neither listed, written nor
    // counted, whatever the option.
    EXPECT_TRUE(p.writes.empty()) << code;
    EXPECT_EQ(p.tally.found, 0) << code;
  }
}

TEST(RecordEditor, SwapWritesTheWholeAliasFieldAndTwentyNameBytes) {
  // Padding after the NULs shows which bytes move where.
  const std::string name = BuildField("JOHN DOE", 36, 'n');
  const std::string alias = BuildField("JD", 21, 'a');
  const Processed p = ProcessOne("-SW", name, alias);
  // The 21 alias bytes (3 + 18) move with their padding, 14 NULs fill up to the 35 written, and
  // the final n is the old 36th byte, left alone.
  const std::string new_name =
      "JD\0"s + std::string(18, 'a') + std::string(14, '\0') + "n";
  // 9 + 11 makes the 20 name bytes written; the a is the old 21st alias byte.
  const std::string new_alias = "JOHN DOE\0"s + std::string(11, 'n') + "a";
  EXPECT_EQ(p.file.substr(0, 36), new_name);
  EXPECT_EQ(p.file.substr(72, 21), new_alias);
  EXPECT_EQ(p.file.substr(36, 36), std::string(36, '.'));
  EXPECT_EQ(p.file.substr(93), std::string(87, '.'));
}

TEST(RecordEditor, SwapOfALongNameLeavesTheAliasWithoutANul) {
  const std::string name = BuildField("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 36);
  const std::string alias = BuildField("JD", 21);
  const Processed p = ProcessOne("-SW", name, alias);
  // The 21st byte was the old alias's padding NUL and stays; the first 20
  // are the name's first 20 characters.
  EXPECT_EQ(p.file.substr(72, 21), "ABCDEFGHIJKLMNOPQRST\0"s);
  // Built by hand, with a letter in the 21st byte too, so that the field holds no NUL at all.
  // FieldText is then empty and the listing shows 21 blanks.
  const std::string no_nul_alias = "ABCDEFGHIJKLMNOPQRSTU";
  const Processed relisted =
      ProcessOne("-L", BuildField("JD", 36), no_nul_alias);
  EXPECT_EQ(relisted.output, "User: JD" + std::string(33, ' ') +
                                 "Alias: " + std::string(21, ' ') + "\r\n");
}

TEST(RecordEditor, FieldsWithoutNulPrintAsBlanks) {
  const std::string name(36, 'N');
  const std::string alias(21, 'A');
  // The first bytes differ, N against A, but with no NUL in either field both texts are empty and
  // count as equal, so the matching codes take this record as well.
  for (const char* code : {"-L", "-LS", "-CS"}) {
    const Processed p = ProcessOne(code, name, alias);
    EXPECT_EQ(p.output, "User: " + std::string(36, ' ') +
                            "Alias: " + std::string(21, ' ') +
                            (code == std::string("-CS") ? "cleared." : "") +
                            "\r\n")
        << code;
  }
}

TEST(RecordEditor, OnTheConsoleTheNulTakesAColumn) {
  const Processed p = ProcessOne("-CS", BuildField("JOHN DOE", 36),
                                 BuildField("JOHN DOE", 21), false);
  // 28 is the 27 blanks of padding (36 less the 9 bytes of JOHN DOE and its NUL) plus the NUL
  // shown as a blank; 13 is 12 plus one in the same way.
  EXPECT_EQ(p.output, "User: JOHN DOE" + std::string(28, ' ') +
                          "Alias: JOHN DOE" + std::string(13, ' ') +
                          "cleared.\r\n");
  EXPECT_EQ(p.output.size(), 6u + 36 + 7 + 21 + 8 + 2);
}

TEST(RecordEditor, TheLineIsPlacedAsItsItemsOneByOneWouldBe) {
  // Redirected, the line goes in one copy where it fits whole; on a line
  // too narrow for it the fit rule still counts each text's NUL.
  const std::string name = BuildField("JOHN DOE", 36);
  const std::string alias = BuildField("JD", 21);
  for (const bool redirected : {true, false}) {
    // The columns take 6 + 36 + 7 + 21 = 70, so 70 and 69 lie on either side of the editor's
    // one-copy condition; the narrower widths make the line break among its items.
    for (const int width : {80, 70, 69, 50, 40, 10}) {
      SCOPED_TRACE(testing::Message()
                   << "width " << width << (redirected ? ", redirected" : ""));
      FakeSystem system;
      system.stdout_redirected = redirected;
      system.line_width = width;
      ConsoleWriter out(system);
      // The text lengths, 9 and 3, include the NUL. Both paddings are named strings because the
      // items below are only views of them.
      const std::string name_padding(36 - 9, ' ');
      const std::string alias_padding(21 - 3, ' ');
      for (const std::string_view item :
           {std::string_view("User: "), FieldText(name),
            std::string_view(name_padding), std::string_view("Alias: "),
            FieldText(alias), std::string_view(alias_padding)}) {
        out.WriteText(item);
      }
      out.EndLine();
      out.Flush();
      // -L puts no word after the columns, so the six items and the line end are the whole output
      // to compare.
      EXPECT_EQ(ProcessOne("-L", name, alias, redirected, width).output,
                system.output);
    }
  }
}

// A record whose alias equals its name, bytes after both NULs.
std::string MatchingRecord() {
  std::string record(180, '.');
  record.replace(0, 36, BuildField("JOHN DOE", 36, 'x'));
  record.replace(72, 21, BuildField("JOHN DOE", 21, 'y'));
  return record;
}

// MatchingRecord() edited under `code` on a system that `stage` sets up; a
// write that fails is caught here.
std::unique_ptr<FakeSystem> EditedUnder(
    std::string_view code, const std::function<void(FakeSystem&)>& stage) {
  auto system = std::make_unique<FakeSystem>();
  const std::string record = MatchingRecord();
  system->AddFile("USER.BBS", record);
  stage(*system);
  std::unique_ptr<File> file = system->Open("USER.BBS", OpenMode::kReadWrite);
  DirectFieldIo io(*file);
  ConsoleWriter out(*system);
  ScanTally tally;
  try {
    RecordEditor(*FindOption(code), io, out, tally)
        .Edit({0, record.substr(0, 36), record.substr(72, 21)});
  } catch (const FileFailure&) {
  }
  out.Flush();
  return system;
}

TEST(RecordEditor, AFailedWritePutsBackExactlyTheBytesWritten) {
  // Each write of a clear and of a swap fails, having written nothing or
  // half its bytes: the writes that follow put back, latest first, each
  // range asked for in the record so far (the failed one in full), no byte
  // more, and the record is as it was.
  for (const char* code : {"-C", "-CS", "-SW"}) {
    const std::unique_ptr<FakeSystem> clean =
        EditedUnder(code, [](FakeSystem&) {});
    for (size_t failing = 0; failing < clean->writes.size(); ++failing) {
      for (const Answer answer : {Answer::kFailed, Answer::kShort}) {
        SCOPED_TRACE(testing::Message()
                     << code << ", write " << failing + 1
                     << (answer == Answer::kShort ? " cut short" : " failed"));
        const std::unique_ptr<FakeSystem> run =
            EditedUnder(code, [&](FakeSystem& s) {
              s.AnswerAt(clean->writes[failing].step, answer);
            });
        std::vector<Op> asked;
        for (const Op& op : run->log) {
          if (op.kind == OpKind::kWrite) asked.push_back(op);
        }
        ASSERT_EQ(asked.size(), 2 * (failing + 1));
        for (size_t i = 0; i <= failing; ++i) {
          const Op& put_back = asked[failing + 1 + i];
          const Op& written = asked[failing - i];
          EXPECT_EQ(put_back.offset, written.offset);
          EXPECT_EQ(put_back.length, written.length);
        }
        EXPECT_EQ(run->files.at("USER.BBS").data, MatchingRecord());
      }
    }
  }
}

TEST(RecordEditor, AFailedClearThrowsAfterTheColumns) {
  FakeSystem system;
  system.AddFile("USER.BBS", std::string(180, '.'));
  // Opening the file read-only is what makes the clearing write fail; putting the old bytes back
  // fails too, and that second failure is swallowed so the first one reaches the caller.
  std::unique_ptr<File> file = system.Open("USER.BBS", OpenMode::kReadOnly);
  DirectFieldIo io(*file);
  ConsoleWriter out(system);
  ScanTally tally;
  const std::string name = BuildField("JOHN DOE", 36);
  const std::string alias = BuildField("JOHN DOE", 21);
  EXPECT_THROW(
      RecordEditor(*FindOption("-CS"), io, out, tally).Edit({0, name, alias}),
      FileFailure);
  out.Flush();
  // The columns are printed before the write is tried, so they stay, but without "cleared." or a
  // line end.
  EXPECT_EQ(system.output, "User: JOHN DOE" + std::string(27, ' ') +
                               "Alias: JOHN DOE" + std::string(12, ' '));
  EXPECT_EQ(tally.cleared, 0);
  // An alias is counted as found only at the end of Edit, so a failed edit leaves it out although
  // its columns were shown.
  EXPECT_EQ(tally.found, 0);
  // The file holds dots where the fields passed in say JOHN DOE, so either the clear or the
  // write-back reaching the file would show here.
  EXPECT_EQ(system.files["USER.BBS"].data, std::string(180, '.'));
}

}  // namespace
}  // namespace nicktool
