// SPDX-License-Identifier: MIT
// The scan's summary line, or the line saying nothing was found.
#include "scan/scan_report.h"

namespace nicktool {

// Prints a run's closing line item by item, leaving the line open after the user count so that the
// caller adds its own ending. 121 passes give 120 users, and a single pass gives 0.
void PrintFoundOutOfTotal(int64_t found, int64_t passes, ConsoleWriter& out) {
  out.EndLine();
  out.WriteText("Found");
  out.WriteCount(found);
  out.WriteText("aliases out of a total of");
  out.WriteCount(passes - 1);
}

void PrintScanReport(const ScanTally& tally, const OptionRow& option,
                     ConsoleWriter& out) {
  if (tally.found == 0) {
    switch (option.no_alias_line) {
      case NoAliasLine::kNoAliases:
        out.WriteLine("No Aliases Found.");
        break;
      case NoAliasLine::kNoMatchingAliases:
        out.WriteLine("No Matching Aliases Found");
        break;
      case NoAliasLine::kNone:
        break;
    }
    // Returning here keeps the summary's leading empty line out; kNone prints nothing at all.
    return;
  }
  PrintFoundOutOfTotal(tally.found, tally.passes, out);
  // No space follows, since the full stop may come next; the continuations below bring their own.
  out.WriteText("users");
  if (tally.cleared > 0) {
    out.WriteText(" and cleared");
    out.WriteCount(tally.cleared);
    out.WriteText("aliases");
  }
  if (tally.swapped > 0) {
    out.WriteText(" and swapped");
    out.WriteCount(tally.swapped);
    out.WriteText("aliases");
  }
  out.WriteLine(".");
}

}  // namespace nicktool
