// SPDX-License-Identifier: MIT
// The closing lines of a scan, for each option code and count.
#include "scan/scan_report.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console_writer.h"
#include "support/fake_system.h"

namespace nicktool {
namespace {

std::string Report(const ScanTally& tally, std::string_view code) {
  FakeSystem system;
  ConsoleWriter out(system);
  PrintScanReport(tally, *FindOption(code), out);
  out.Flush();
  return system.output;
}

TEST(ScanReport, LinesPerCodeAndCounts) {
  const struct {
    ScanTally tally;  // found, cleared, swapped, total (with the extra pass)
    const char* code;
    const char* lines;
  } cases[] = {
      {{0, 0, 0, 1}, "-L", "No Aliases Found.\r\n"},
      {{0, 0, 0, 121}, "-LS", "No Matching Aliases Found\r\n"},
      {{0, 0, 0, 121}, "-CS", "No Matching Aliases Found\r\n"},
      {{0, 0, 0, 121}, "-LSC", "No Matching Aliases Found\r\n"},
      {{0, 0, 0, 121}, "-C", ""},
      {{0, 0, 0, 121}, "-SW", ""},
      {{3, 0, 0, 121},
       "-L",
       "\r\nFound 3 aliases out of a total of 120 users.\r\n"},
      {{3, 0, 0, 121},
       "-LS",
       "\r\nFound 3 aliases out of a total of 120 users.\r\n"},
      {{3, 3, 0, 121},
       "-C",
       "\r\nFound 3 aliases out of a total of 120 users and cleared 3 "
       "aliases.\r\n"},
      {{2, 0, 2, 46},
       "-SW",
       "\r\nFound 2 aliases out of a total of 45 users and swapped 2 "
       "aliases.\r\n"},
      {{5, 1, 0, 121},
       "-LSC",
       "\r\nFound 5 aliases out of a total of 120 users and cleared 1 "
       "aliases.\r\n"},
      // Listed but none matched, so none cleared: no continuation.
      {{5, 0, 0, 121},
       "-LSC",
       "\r\nFound 5 aliases out of a total of 120 users.\r\n"},
      // A record whose size byte is 0 ends the walk on its own pass.
      {{1, 0, 0, 1},
       "-L",
       "\r\nFound 1 aliases out of a total of 0 users.\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Report(c.tally, c.code), c.lines)
        << c.code << " found " << c.tally.found;
  }
}

TEST(ScanReport, EveryItemFollowsTheFitRule) {
  // Long counts push the last "aliases" past column 80.
  EXPECT_EQ(Report({10000000, 10000000, 0, 16777218}, "-C"),
            "\r\nFound 1E+07 aliases out of a total of 1.677722E+07 users and "
            "cleared 1E+07 \r\naliases.\r\n");
}

}  // namespace
}  // namespace nicktool
