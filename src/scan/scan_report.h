// The closing lines of a scan.
#ifndef NICKTOOL_SCAN_SCAN_REPORT_H_
#define NICKTOOL_SCAN_SCAN_REPORT_H_

#include <string_view>

#include "console/console_writer.h"
#include "scan/record_edit.h"

namespace nicktool {

// Prints the summary line, or the not-found line, for the scan's counts.
void PrintScanReport(const ScanTally& tally, std::string_view option_code,
                     ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_SCAN_REPORT_H_
