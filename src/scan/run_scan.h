// SPDX-License-Identifier: MIT
// The scan of the user file found at the start: the failure trap, the check
// that its name still refers to it, the walk over the records
// (scan/scan_walk.h), and the sync and closing of the file.
#ifndef NICKTOOL_SCAN_RUN_SCAN_H_
#define NICKTOOL_SCAN_RUN_SCAN_H_

#include <string_view>

#include "console/console_writer.h"
#include "core/invocation.h"
#include "files/found_file.h"
#include "platform/system.h"
#include "scan/record_edit.h"

namespace nicktool {

// Walks the user file found at the start (`user_file`; null when none
// was found) and closes it, returning the counts; after the last write of a run
// that wrote, the file is synced to disk before it is closed. For the
// writing options the file must be the one its name still refers to, when
// the walk starts and again after it. Any failure, a missing file
// included, prints the one not-found message and returns nothing; the
// program then ends. Where no user file was found because a rule of this
// program's own refused it, `refused` (not empty) is the reason the refusal
// line gives in the not-found message's place. A termination signal
// (Process::TerminationPending) ends the walk between two records; the file is
// still synced and closed, and the counts returned. One that ends a read that
// waited returns nothing, with no message, after the sync. A failure of a
// call to the system is the outcome's `failure`.
ScanOutcome<ScanTally> RunScan(Process& process, Clock& clock,
                               ConsoleWriter& out, const Invocation& invocation,
                               FoundFile* user_file,
                               std::string_view refused = "");

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_RUN_SCAN_H_
