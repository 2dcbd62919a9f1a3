// SPDX-License-Identifier: MIT
// The console writer: where the fit rule breaks lines, how counts are placed,
// and what each byte becomes on a terminal and in redirected output.
#include "console/console_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/fake_system.h"

namespace nicktool {
namespace {

// Everything the writer sent to the system so far.
std::string Written(ConsoleWriter& out, FakeSystem& system) {
  out.Flush();
  return system.output;
}

TEST(FitRule, BreaksTheLineOnlyWhenTheItemCannotGoOnIt) {
  const struct {
    const char* what;
    int width;
    size_t column;  // set up by a first item of this many bytes
    size_t length;
    bool breaks;
  } cases[] = {
      {"at column 0 an item as wide as the line", 80, 0, 80, false},
      {"at column 0 an item wider than the line", 80, 0, 100, false},
      {"at column 0 an item of 256+ bytes", 80, 0, 300, false},
      {"an item that exactly fills the rest", 80, 30, 50, false},
      {"one byte too long for the rest", 80, 30, 51, true},
      {"a one-byte item on a full line", 80, 80, 1, true},
      {"an empty item on a full line", 80, 80, 0, false},
      {"a one-byte item past the width", 80, 90, 1, true},
      {"an empty item past the width", 80, 90, 0, false},
      {"255 bytes with room to spare", 1000, 1, 255, false},
      {"256 bytes with room to spare", 1000, 1, 256, true},
      {"exact fill on a 40-column line", 40, 25, 15, false},
      {"one too long on a 40-column line", 40, 25, 16, true},
      {"exact fill on a 132-column line", 132, 100, 32, false},
      {"one too long on a 132-column line", 132, 100, 33, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.line_width = c.width;
    ConsoleWriter out(system);
    const std::string first(c.column, 'a');
    const std::string item(c.length, 'b');
    out.WriteText(first);
    out.WriteText(item);
    EXPECT_EQ(Written(out, system), first + (c.breaks ? "\r\n" : "") + item);
    EXPECT_EQ(out.column(),
              static_cast<int64_t>(c.breaks ? c.length : c.column + c.length));
  }
}

TEST(FitRule, ColumnCarriesFromItemToItemAndLineEndsResetIt) {
  FakeSystem system;
  system.line_width = 10;
  ConsoleWriter out(system);
  out.WriteText("12345678");
  out.WriteText("abc");      // 8 + 3 > 10: a new line, column 3
  out.WriteText("defghij");  // 3 + 7 = 10: fits exactly
  out.EndLine();             // on the full line: no break before the line end
  out.EndLine();             // an empty line
  out.WriteLine("0123456789");
  EXPECT_EQ(Written(out, system),
            "12345678\r\nabcdefghij\r\n\r\n0123456789\r\n");
  EXPECT_EQ(out.column(), 0);
}

TEST(FitRule, WriteLineAndEndLineEndTheLineOnceWhereverTheColumnIs) {
  const struct {
    const char* what;
    size_t column;     // set up by a first item of this many bytes
    const char* line;  // written by WriteLine; null for EndLine
    const char* after_first;
  } cases[] = {
      {"EndLine at column 0", 0, nullptr, "\r\n"},
      {"EndLine halfway", 4, nullptr, "\r\n"},
      {"EndLine on a full line", 10, nullptr, "\r\n"},
      {"EndLine past the width", 12, nullptr, "\r\n"},
      {"a line that exactly fills the rest", 4, "bcdefg", "bcdefg\r\n"},
      {"a line one byte too long for the rest", 4, "bcdefgh",
       "\r\nbcdefgh\r\n"},
      {"an empty line on a full line", 10, "", "\r\n"},
      {"an empty line past the width", 12, "", "\r\n"},
      {"a one-byte line past the width", 12, "b", "\r\nb\r\n"},
      {"a line wider than the line at column 0", 0, "0123456789ABC",
       "0123456789ABC\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.line_width = 10;
    ConsoleWriter out(system);
    const std::string first(c.column, 'a');
    out.WriteText(first);
    if (c.line == nullptr) {
      out.EndLine();
    } else {
      out.WriteLine(c.line);
    }
    EXPECT_EQ(Written(out, system), first + c.after_first);
    EXPECT_EQ(out.column(), 0);
  }
}

TEST(FitRule, CountsTheItemsBytesEvenWhenRedirectedNulsTakeNoColumn) {
  // Redirected, the NULs are not written and leave the column at 5, but the
  // item is still six bytes long and so does not fit in the five left.
  FakeSystem system;
  system.line_width = 10;
  ConsoleWriter out(system);
  out.WriteText("12345");
  out.WriteText(std::string("abcd\0\0", 6));
  EXPECT_EQ(Written(out, system), "12345\r\nabcd");
  EXPECT_EQ(out.column(), 4);
}

TEST(FitRule, CountItemIsPlacedAsAWhole) {
  const struct {
    size_t column;
    int64_t value;
    const char* expected;
  } cases[] = {
      {5, 120, "aaaaa 120 "},       // five bytes into the five left
      {6, 120, "aaaaaa\r\n 120 "},  // one byte short: never split
      {9, -1, "aaaaaaaaa\r\n-1 "},
      {0, 10000000, " 1E+07 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    FakeSystem system;
    system.line_width = 10;
    ConsoleWriter out(system);
    out.WriteText(std::string(c.column, 'a'));
    out.WriteCount(c.value);
    // No line end follows a count.
    EXPECT_EQ(Written(out, system), c.expected);
  }
}

// Items written by the fit rule in one call, on a line of `width` whose
// column already stands at `column`.
struct FitCase {
  const char* what;
  int width;
  size_t column;  // set up by a first item of this many bytes
  std::vector<std::string> items;
};

// Writes `c`'s items together through `write_together` and one by one with
// WriteText, on a console and redirected, and expects the same bytes and
// the same column each way.
template <typename WriteTogether>
void ExpectWrittenAsOneByOne(const FitCase& c, WriteTogether write_together) {
  SCOPED_TRACE(c.what);
  for (const bool redirected : {true, false}) {
    SCOPED_TRACE(redirected ? "redirected" : "console");
    std::string written[2];
    int64_t column[2];
    for (const bool together : {true, false}) {
      FakeSystem system;
      system.line_width = c.width;
      system.stdout_redirected = redirected;
      ConsoleWriter out(system);
      out.WriteText(std::string(c.column, '-'));
      if (together) {
        const std::vector<std::string_view> items(c.items.begin(),
                                                  c.items.end());
        write_together(out, items);
      } else {
        for (const std::string& item : c.items) out.WriteText(item);
      }
      written[together] = Written(out, system);
      column[together] = out.column();
    }
    EXPECT_EQ(written[true], written[false]);
    EXPECT_EQ(column[true], column[false]);
  }
}

TEST(FitRule, ItemsWrittenTogetherComeOutAsWrittenOneByOne) {
  using namespace std::string_literals;
  // A listing line: a name and an alias, each with its NUL, and padding.
  auto listing_line = [](const std::string& name, const std::string& alias) {
    return std::vector<std::string>{
        "User: ",  name + '\0',  std::string(35 - name.size(), ' '),
        "Alias: ", alias + '\0', std::string(20 - alias.size(), ' ')};
  };
  const std::vector<std::string> listing = listing_line("JOHN DOE", "JD");
  const FitCase cases[] = {
      {"a listing line at column 0", 80, 0, listing},
      {"a listing line on a 40-column line", 40, 0, listing},
      // Items are copied eight bytes at a time: a NUL in the last byte of
      // one of those words.
      {"a name of 7 bytes and an alias of 15", 80, 0,
       listing_line(std::string(7, 'N'), std::string(15, 'A'))},
      {"a name of 23 bytes and an alias of 7", 80, 0,
       listing_line(std::string(23, 'N'), std::string(7, 'A'))},
      {"a name of 31 bytes", 80, 0, listing_line(std::string(31, 'N'), "JD")},
      {"items that exactly fill the rest", 20, 10, {"abcd", "efghij"}},
      {"one byte too many for the rest", 20, 10, {"abcd", "efghijk"}},
      {"NULs that leave room the fit rule does not count",
       20,
       10,
       {"ab\0"s, "cdefghi\0"s}},
      {"NULs and empty items all over", 80, 3, {"\0a\0\0b"s, "", "\0"s, "c"}},
      {"a column already past the width", 10, 12, {"a", "b"}},
      {"items of 256 bytes together",
       1000,
       0,
       {std::string(200, 'x'), std::string(56, 'y')}},
  };
  for (const auto& c : cases) {
    ExpectWrittenAsOneByOne(c, [](ConsoleWriter& out, const auto& items) {
      out.WriteItems(items);
    });
  }
}

TEST(FitRule, ItemsWithoutNulsComeOutAsWrittenOneByOne) {
  // Items of every length up to three words, for the copy in word moves.
  std::vector<std::string> lengths;
  for (size_t n = 0; n <= 17; ++n) {
    lengths.push_back(std::string(n, static_cast<char>('a' + n)));
  }
  const std::vector<std::string> listing = {
      "User: ",  "JOHN DOE", std::string(27, ' '),
      "Alias: ", "JD",       std::string(19, ' ')};
  const FitCase cases[] = {
      {"items of 0 to 17 bytes", 200, 0, lengths},
      {"a listing line that exactly fills the rest", 68, 0, listing},
      {"a listing line one byte too long for the rest", 68, 1, listing},
      {"a column already past the width", 10, 12, {"a", "b"}},
  };
  for (const auto& c : cases) {
    ExpectWrittenAsOneByOne(c, [](ConsoleWriter& out, const auto& items) {
      out.WriteItemsWithoutNuls(items);
    });
  }
}

TEST(OutputPieces, OutputGoesToTheSystemWholeAndInFewLargePieces) {
  constexpr size_t kPiece = 1 << 16;
  const struct {
    const char* what;
    size_t item_size;
    int items;
  } cases[] = {
      {"many short items", 10, 20000},
      {"items that straddle the end of the buffer", 1000, 300},
      {"items of just under the buffer's size", (1 << 16) - 1, 3},
      {"an item larger than the buffer", 200000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool redirected : {true, false}) {
      SCOPED_TRACE(redirected ? "redirected" : "console");
      FakeSystem system;
      system.stdout_redirected = redirected;
      system.line_width = 1 << 20;
      ConsoleWriter out(system);
      std::string expected;
      for (int i = 0; i < c.items; ++i) {
        const std::string item(c.item_size, static_cast<char>('a' + i % 26));
        out.WriteText(item);
        out.EndLine();
        expected += item + "\r\n";
      }
      EXPECT_EQ(Written(out, system), expected);
      // Pieces of up to 64 KiB (an item larger than that may go as one
      // piece of its own), each handed on only when the next would not
      // fit beside it.
      const std::vector<size_t>& pieces = system.output_pieces;
      for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(pieces[i], 0u);
        if (c.item_size <= kPiece) {
          EXPECT_LE(pieces[i], kPiece);
        }
        if (i > 0) {
          EXPECT_GT(pieces[i - 1] + pieces[i], kPiece);
        }
      }
    }
  }
}

TEST(OutputPieces, NothingReachesTheSystemUntilFlushOrAFullBuffer) {
  FakeSystem system;
  ConsoleWriter out(system);
  out.WriteText("abc");
  out.EndLine();
  out.WriteCount(7);
  EXPECT_EQ(system.output, "");
  EXPECT_EQ(Written(out, system), "abc\r\n 7 ");
  EXPECT_EQ(system.output_pieces.size(), 1u);
  out.Flush();  // nothing left to write
  EXPECT_EQ(system.output_pieces.size(), 1u);
}

TEST(ConsoleRendering, ShowsEveryByteAsOneGlyphInOneColumn) {
  const struct {
    const char* what;
    bool utf8;
    std::string item;
    std::string shown;
  } cases[] = {
      {"NUL", true, std::string(1, '\0'), " "},
      {"printable ASCII", true, " A~z0!", " A~z0!"},
      {"sharp s", true, "\xE1", "\xC3\x9F"},
      {"escape", true, "\x1B", "\xE2\x86\x90"},         // U+2190
      {"carriage return", true, "\r", "\xE2\x99\xAA"},  // U+266A
      {"line feed", true, "\n", "\xE2\x97\x99"},        // U+25D9
      {"smiley", true, "\x01", "\xE2\x98\xBA"},         // U+263A
      {"delete", true, "\x7F", "\xE2\x8C\x82"},         // U+2302
      {"C cedilla", true, "\x80", "\xC3\x87"},          // U+00C7
      {"full block", true, "\xDB", "\xE2\x96\x88"},     // U+2588
      {"no-break space", true, "\xFF", "\xC2\xA0"},     // U+00A0
      {"not UTF-8: NUL", false, std::string(1, '\0'), " "},
      {"not UTF-8: ASCII", false, " A~", " A~"},
      {"not UTF-8: others", false, "\xE1\x1B\r\x01\x7F\x80\xFF", "???????"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    system.stdout_redirected = false;
    system.utf8 = c.utf8;
    ConsoleWriter out(system);
    out.WriteText(c.item);
    EXPECT_EQ(out.column(), static_cast<int64_t>(c.item.size()));
    out.EndLine();
    EXPECT_EQ(Written(out, system), c.shown + "\r\n");
  }
}

TEST(ConsoleRendering, NoByteReachesTheTerminalAsAControlByte) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "not UTF-8");
    FakeSystem system;
    system.stdout_redirected = false;
    system.utf8 = utf8;
    system.line_width = 1000;
    ConsoleWriter out(system);
    out.WriteText(every_byte);
    EXPECT_EQ(out.column(), 256);
    const std::string shown = Written(out, system);
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto c = static_cast<unsigned char>(shown[i]);
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "C0 control at " << i;
      // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
      if (c == 0xC2 && i + 1 < shown.size()) {
        EXPECT_GE(static_cast<unsigned char>(shown[i + 1]), 0xA0)
            << "C1 control at " << i;
      }
    }
  }
}

TEST(ConsoleRendering, NulTakesAColumnForTheFitRule) {
  FakeSystem system;
  system.stdout_redirected = false;
  system.line_width = 5;
  ConsoleWriter out(system);
  out.WriteText(std::string(4, '\0'));
  out.WriteText("a");  // 4 + 1 = 5: fits exactly
  out.WriteText("b");
  EXPECT_EQ(Written(out, system), "    a\r\nb");
}

TEST(RedirectedOutput, WritesBytesAsTheyAreAndLeavesOutNuls) {
  FakeSystem system;
  system.line_width = 80;
  ConsoleWriter out(system);
  out.WriteText(std::string("A\0\x1B\xE1\r\n\x7F\xFF\0", 9));
  EXPECT_EQ(out.column(), 7);
  out.EndLine();
  out.WriteLine(std::string(3, '\0'));  // nothing shows but the line end
  EXPECT_EQ(Written(out, system), "A\x1B\xE1\r\n\x7F\xFF\r\n\r\n");
}

}  // namespace
}  // namespace nicktool
