// The scan's summary line, or the line saying nothing was found.
#include "scan/scan_report.h"

namespace nicktool {

void PrintScanReport(const ScanTally& tally, std::string_view option_code,
                     ConsoleWriter& out) {
  if (tally.found == 0) {
    if (option_code == "-L") {
      out.WriteText("No Aliases Found.", true);
    } else if (option_code.size() >= 3 && option_code[2] == 'S') {
      out.WriteText("No Matching Aliases Found", true);
    }
    return;
  }
  out.WriteText("", true);
  out.WriteText("Found");
  out.WriteCount(tally.found);
  out.WriteText("aliases out of a total of");
  // The walk's last pass reads past the end and is no user.
  out.WriteCount(tally.total - 1);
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
  out.WriteText(".", true);
}

}  // namespace nicktool
