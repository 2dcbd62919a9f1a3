// SPDX-License-Identifier: MIT
// The closing lines of a scan.
#ifndef NICKTOOL_SCAN_SCAN_REPORT_H_
#define NICKTOOL_SCAN_SCAN_REPORT_H_

#include "console/console_writer.h"
#include "core/option.h"
#include "scan/record_edit.h"

namespace nicktool {

// Prints the summary line, or the option's line for no alias found, for the
// scan's counts.
void PrintScanReport(const ScanTally& tally, const OptionRow& option,
                     ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_SCAN_REPORT_H_
