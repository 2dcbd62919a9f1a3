// SPDX-License-Identifier: MIT
// Which records --restore writes: the condition on one record and its copy,
// and the closing lines.
#include "scan/restore.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_system.h"
#include "support/record_builder.h"

namespace nicktool {
namespace {

// Checks the decision on one record pair and the closing lines against exact expected results,
// from values built in memory. The first test hands DecideRestore one row of strings and flags at
// a time. The other two go through Report, which prints a tally with PrintRestoreReport into a
// fake system of a chosen line width and returns the text. Each call builds its own system and
// writer, so no output carries over from one expectation to the next.
TEST(DecideRestore, OnlyAnEmptiedAliasWithTheSameRecordInTheCopy) {
  const std::string name = BuildField("JOHN DOE", 36);
  // 21 bytes of 0, of which the decision looks at the first alone: the last row keeps the other
  // bytes of JD after a 0 and is still restored.
  const std::string cleared(21, '\0');
  const std::string jd = BuildField("JD", 21);
  // The first row is restored, and the later ones vary its fields or flags. The order of the
  // checks shows where two conditions meet: size bytes 9 and 10 with an alias still in place give
  // kDiffers, because size and name are compared before the alias is looked at.
  const struct {
    const char* what;
    std::string name, alias, size;
    std::string copy_name, copy_alias, copy_size;
    bool whole = true;
    bool copy_whole = true;
    RestoreDecision decision;
  } cases[] = {
      {"restored", name, cleared, "\x09", name, jd, "\x09", true, true,
       RestoreDecision::kRestore},
      {"an alias with no NUL in the copy", name, cleared, "\x09", name,
       std::string(21, 'X'), "\x09", true, true, RestoreDecision::kRestore},
      {"past the copy's end", name, cleared, "\x09", name, jd, "\x09", true,
       false, RestoreDecision::kLeftAlone},
      {"the user file's pass past its end", name, cleared, "\x09", name, jd,
       "\x09", false, true, RestoreDecision::kLeftAlone},
      {"name changed", BuildField("JOHN DOE JR", 36), cleared, "\x09", name, jd,
       "\x09", true, true, RestoreDecision::kDiffers},
      // Bytes after the NUL are part of the 36 compared.
      {"name bytes after its NUL", BuildField("JOHN DOE", 36, 'x'), cleared,
       "\x09", name, jd, "\x09", true, true, RestoreDecision::kDiffers},
      {"size byte changed", name, cleared, "\x0A", name, jd, "\x09", true, true,
       RestoreDecision::kDiffers},
      {"differs even with an alias", name, jd, "\x0A", name, jd, "\x09", true,
       true, RestoreDecision::kDiffers},
      {"alias given anew", name, BuildField("NEW", 21), "\x09", name, jd,
       "\x09", true, true, RestoreDecision::kLeftAlone},
      {"the user file's alias starting with 20", name, "\x14" + jd.substr(1),
       "\x09", name, jd, "\x09", true, true, RestoreDecision::kLeftAlone},
      {"the copy's alias empty", name, cleared, "\x09", name, cleared, "\x09",
       true, true, RestoreDecision::kLeftAlone},
      {"the copy's alias starting with 20", name, cleared, "\x09", name,
       "\x14OLD" + std::string(17, '\0'), "\x09", true, true,
       RestoreDecision::kLeftAlone},
      {"an emptied alias that kept its other bytes", name,
       std::string(1, '\0') + jd.substr(1), "\x09", name, jd, "\x09", true,
       true, RestoreDecision::kRestore},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The pair holds views into the row's strings, which outlive it here.
    const RecordPair pair{c.name,       c.alias,     c.size,  c.copy_name,
                          c.copy_alias, c.copy_size, c.whole, c.copy_whole};
    EXPECT_EQ(DecideRestore(pair), c.decision);
  }
}

std::string Report(const RestoreTally& tally, int width = 80) {
  FakeSystem system;
  system.line_width = width;
  ConsoleWriter out(system);
  PrintRestoreReport(tally, out);
  // The writer may still hold text, so it is flushed before the output is read.
  out.Flush();
  return system.output;
}

TEST(RestoreReport, SaysWhatWasRestoredAndWhatDiffers) {
  // With nothing restored the 13 passes are not printed.
  EXPECT_EQ(Report({.restored = 0, .differ = 0, .passes = 13}),
            "No Aliases Restored.\r\n");
  // 121 passes less the extra one make 120 users.
  EXPECT_EQ(Report({.restored = 3, .differ = 0, .passes = 121}),
            "\r\nFound 3 aliases out of a total of 120 users and restored 3 "
            "aliases.\r\n");
  // The differing records get their line even when nothing was restored; its leading space comes
  // with the count.
  EXPECT_EQ(Report({.restored = 0, .differ = 5, .passes = 13}),
            "No Aliases Restored.\r\n"
            " 5 records differ from the copy and were left alone.\r\n");
  // 20,000,001 passes less one print as 2E+07.
  EXPECT_EQ(Report({.restored = 1, .differ = 10'000'000, .passes = 20'000'001}),
            "\r\nFound 1 aliases out of a total of 2E+07 users and restored 1 "
            "aliases.\r\n"
            " 1E+07 records differ from the copy and were left alone.\r\n");
}

// 38 and 18 columns make 56, over the 50 allowed; the second line comes to 29 and needs no further
// break.
TEST(RestoreReport, EachItemFollowsTheFitRule) {
  // "Found 3 aliases out of a total of 120 " is 38 columns; "users and
  // restored" (18) does not fit after it on a line of 50 and starts the
  // next.
  EXPECT_EQ(Report({.restored = 3, .differ = 0, .passes = 121}, 50),
            "\r\nFound 3 aliases out of a total of 120 \r\nusers and restored "
            "3 aliases.\r\n");
}

}  // namespace
}  // namespace nicktool
