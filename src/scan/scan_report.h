// SPDX-License-Identifier: MIT
// The closing lines of a scan.
#ifndef NICKTOOL_SCAN_SCAN_REPORT_H_
#define NICKTOOL_SCAN_SCAN_REPORT_H_

#include <cstdint>

#include "console/console_writer.h"
#include "core/option.h"
#include "scan/record_edit.h"

namespace nicktool {

// Prints the summary line's opening items, after the empty line before it:
// "Found", `found`, "aliases out of a total of" and the count of users, one
// fewer than the walk's `passes` (its last pass reads past the end and is
// no user).
void PrintFoundOutOfTotal(int64_t found, int64_t passes, ConsoleWriter& out);

// Prints the summary line, or the option's line for no alias found, for the
// scan's counts.
void PrintScanReport(const ScanTally& tally, const OptionRow& option,
                     ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_SCAN_REPORT_H_
