// The scan of the user file: the failure trap, the two opens, the walk over
// the records and the closing of the file.
#ifndef NICKTOOL_SCAN_SCAN_WALK_H_
#define NICKTOOL_SCAN_SCAN_WALK_H_

#include <cstdint>
#include <string_view>

#include "console/console_writer.h"
#include "cli/command_line.h"
#include "platform/system.h"
#include "scan/field_io.h"
#include "scan/record_edit.h"

namespace nicktool {

// Walks the records reachable through `io` from the first, handing each to
// ProcessRecord, until a pass whose record length is 0 (the pass after the
// last whole record is such a pass) or the end-of-file flag ends it.
// Throws FileFailure when a read or write fails.
void WalkRecords(std::string_view option_code, FieldIo& io, ConsoleWriter& out,
                 ScanTally& tally);

// Opens the user file, walks it and closes it, returning the counts. Any
// failure from the first open on prints the one not-found message and ends
// the program.
ScanTally RunScan(System& system, ConsoleWriter& out, const Invocation& call);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_SCAN_WALK_H_
