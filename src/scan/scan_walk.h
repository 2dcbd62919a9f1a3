// SPDX-License-Identifier: MIT
// The walk over the records of the user file through a field reader, with
// the checks that keep what it lists and writes fresh.
#ifndef NICKTOOL_SCAN_SCAN_WALK_H_
#define NICKTOOL_SCAN_SCAN_WALK_H_

#include <cstdint>
#include <functional>
#include <optional>

#include "console/console_writer.h"
#include "core/option.h"
#include "scan/field_io.h"
#include "scan/record_edit.h"

namespace nicktool {

// The walk over the records reachable through a field reader from the first,
// handing each to the record editor, while the end-of-file flag is clear
// (the pass after the last whole record reads short and sets it). A pass of
// record length 0 that would repeat for ever ends it too: one whose size
// byte was in the file, or one that swapped. Records the reader holds are
// looked at in place.
//
// Which records may be listed or written is told from the bytes read after
// the last time the run may have waited: the output is flushed only between
// records (room for a whole line is made before each), and where it was
// flushed, or the process was stopped, since the held bytes were read, they
// are let go and the record is read again, with the block from it on.
// Records that are neither listed nor written (those with no alias, and
// under an option that lists only aliases equal to their name, those whose
// alias is not) are walked in runs: where the output was flushed or the
// process stopped by the end of a run, the run is read again from its
// first record. Each record that may be listed or written is then read
// again on its own, right before its line (EditFresh), so that it is
// decided, listed and written from bytes microseconds old, however old
// the block is; the listings, which write nothing, list it from the bytes
// the walk read.
class RecordWalk final {
 public:
  // `stop_requested`, when given, is asked before each record with an
  // alias that is not passed over in a run (one that may be listed or
  // written, or one not held), and at the end of the held bytes; true ends
  // the walk there, between two records. `resumed`, when given, is asked
  // before each record that is not passed over or not held, and at the end
  // of each run of held records passed over: true when the process was
  // stopped and continued since it was last asked
  // (Clock::ResumedSinceLastAsked).
  RecordWalk(const OptionRow& option, FieldIo& io, ConsoleWriter& out,
             ScanTally& tally, std::function<bool()> stop_requested = {},
             std::function<bool()> resumed = {})
      : io_(io),
        out_(out),
        tally_(tally),
        editor_(option, io, out, tally),
        edits_(WritesUserFile(option)),
        only_matching_(option.lists_only_matching),
        stop_requested_(std::move(stop_requested)),
        resumed_(std::move(resumed)),
        flushes_seen_(out.flushes()) {}
  RecordWalk(const RecordWalk&) = delete;
  RecordWalk& operator=(const RecordWalk&) = delete;

  // Walks once. Returns false when a stop request ended the walk before its
  // end. Throws FileFailure when a read or write fails.
  bool Run();

  // The offset of the record whose size byte of 0, inside the file, ended
  // the walk; -1 where none did.
  int64_t zero_size_at() const { return zero_size_at_; }

 private:
  // Walks on from `record` through the records the reader holds; false when
  // a record of length 0 or a stop request has ended the walk.
  bool WalkHeld(int64_t& record);
  // Hands the record at `record` to the editor as the file holds it now,
  // for an option that writes: its first bytes up to its size byte are read
  // again, one read right before its line, and its selection, line and
  // writes come from them. The walk stepped over it by the size byte
  // `size`, or by none when `size_in_file` is false (the file ended before
  // it, and `size` is 0). Throws FileFailure, with nothing listed or
  // written, when the size byte read again is not that one, and when a
  // read or write fails. For a listing, the `name` and `alias` the walk
  // read are listed as they are.
  void EditFresh(int64_t record, char size, bool size_in_file,
                 std::string_view name, std::string_view alias);
  // True when a stop has been asked for (and notes it).
  bool Stopping();
  // At a record's start: makes room for its line, then tells whether the
  // output was flushed or the process stopped since this was last asked,
  // so that the bytes held may be older than the wait.
  bool WaitedSinceLastAsked();
  // Whether the process was stopped since this was last asked; where no
  // output was written since WaitedSinceLastAsked(), the whole of it.
  bool ResumedSinceLastAsked() { return resumed_ && resumed_(); }

  FieldIo& io_;
  ConsoleWriter& out_;
  ScanTally& tally_;
  RecordEditor editor_;
  // The option may write to the file, which may move the held block.
  bool edits_;
  // The option lists (and writes) only records whose alias equals the name.
  bool only_matching_;
  std::function<bool()> stop_requested_;
  std::function<bool()> resumed_;
  int64_t flushes_seen_;
  bool stopped_ = false;
  int64_t zero_size_at_ = -1;
};

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_SCAN_WALK_H_
