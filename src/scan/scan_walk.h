// SPDX-License-Identifier: MIT
// The scan of the user file: the failure trap, the two opens, the walk over
// the records and the closing of the file.
#ifndef NICKTOOL_SCAN_SCAN_WALK_H_
#define NICKTOOL_SCAN_SCAN_WALK_H_

#include <cstdint>
#include <optional>

#include "console/console_writer.h"
#include "core/invocation.h"
#include "core/option.h"
#include "platform/system.h"
#include "scan/field_io.h"
#include "scan/record_edit.h"

namespace nicktool {

// The walk over the records reachable through a field reader from the first,
// handing each to the record editor, while the end-of-file flag is clear
// (the pass after the last whole record reads short and sets it). A pass of
// record length 0 that would repeat for ever ends it too: one whose size
// byte was in the file, or one that swapped. Records the reader holds are
// looked at in place.
class RecordWalk final {
 public:
  RecordWalk(const OptionRow& option, FieldIo& io, ConsoleWriter& out,
             ScanTally& tally)
      : io_(io),
        tally_(tally),
        editor_(option, io, out, tally),
        edits_(option.clears != ClearRule::kNone || option.swaps) {}
  RecordWalk(const RecordWalk&) = delete;
  RecordWalk& operator=(const RecordWalk&) = delete;

  // Walks once. Throws FileFailure when a read or write fails.
  void Run();

 private:
  // Walks on from `record` through the records the reader holds; false when
  // a record of length 0 has ended the walk.
  bool WalkHeld(int64_t& record);

  FieldIo& io_;
  ScanTally& tally_;
  RecordEditor editor_;
  // The option may write to the file, which may move the held block.
  bool edits_;
};

// RecordWalk(option, io, out, tally).Run().
void WalkRecords(const OptionRow& option, FieldIo& io, ConsoleWriter& out,
                 ScanTally& tally);

// Opens the user file, walks it and closes it, returning the counts. Any
// failure from the first open on prints the one not-found message and
// returns nothing; the program then ends.
std::optional<ScanTally> RunScan(System& system, ConsoleWriter& out,
                                 const Invocation& call);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_SCAN_WALK_H_
