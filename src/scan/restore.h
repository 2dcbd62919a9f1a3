// SPDX-License-Identifier: MIT
// --restore: the aliases a clearing run emptied put back from an earlier
// copy of the user file (its backup, or one the sysop kept), record by
// record, and nothing else written.
#ifndef NICKTOOL_SCAN_RESTORE_H_
#define NICKTOOL_SCAN_RESTORE_H_

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console_writer.h"
#include "core/invocation.h"
#include "files/found_file.h"
#include "platform/system.h"
#include "scan/field_io.h"

namespace nicktool {

// The counts of a restoring run.
struct RestoreTally {
  int64_t restored = 0;  // aliases put back (each listed)
  int64_t differ = 0;    // records whose name or size byte is not the copy's
  int64_t passes = 0;    // passes of the walk, the extra one included
};

// One record of the user file and the record at the same position in the
// copy, as read: each field kNameWidth, kAliasWidth and kSizeWidth bytes.
struct RecordPair {
  std::string_view name, alias, size;
  std::string_view copy_name, copy_alias, copy_size;
  bool whole = false;       // the user file's reads were all full
  bool copy_whole = false;  // the copy's were
};

// What becomes of a record.
enum class RestoreDecision {
  kRestore,    // the copy's first 20 alias bytes go in
  kDiffers,    // its name or size byte is not the copy's: left alone, and
               // counted
  kLeftAlone,  // anything else: past either file's end, an alias that is not
               // empty (or is empty by a first byte of 20), a copy whose
               // alias is empty
};

// A record is restored where both files hold it whole, with the same size
// byte and the same 36 name bytes, the user file's alias starts with byte 0
// and the copy's with neither 0 nor 20.
RestoreDecision DecideRestore(const RecordPair& pair);

// Puts back the aliases from the copy (invocation.copy) into the
// user file found at the start (`user_file`; null when none was found),
// walking both with the user file's size bytes, and closes both, returning
// the counts. Each record restored gets its listing line, ending in
// "restored.".
//
// The copy is found as the user file is (FindUserFile, FileUse::kCopy):
// opened read-only, and only where whoever may change the names on its way
// may write the user file, and it is not the user file itself. The user
// file must still be the one its name refers to at the start and after the
// last write; it is synced before it is closed; a file found shorter than
// at the start is not written; a record's failed write has its old bytes
// put back. Each record is decided from bytes read after the last output
// flush or stop, and one those bytes would restore is read from the user
// file again right before its line, and decided, listed and written from
// those bytes; a size byte changed by then is a failure. Any failure, a
// missing file included, prints the one not-found message, with the copy's
// path where it was the copy's, and returns nothing; a file this program's
// own rules refused (`refused`, the reason, for the user file) gets the
// refusal line in its place. A termination signal ends
// the walk between two records (the counts are returned); one that ends a read
// that waited returns nothing, with no message. A failure of a call to the
// system is the outcome's `failure`, with the path of the file it was made
// on (the copy's as typed where it was the copy's).
ScanOutcome<RestoreTally> RunRestore(FileSystem& files, Process& process,
                                     Clock& clock, ConsoleWriter& out,
                                     const Invocation& invocation,
                                     FoundFile* user_file,
                                     std::string_view refused = "");

// Prints the closing lines: "No Aliases Restored.", or an empty line and the
// summary; then, where records differ from the copy, the line that counts
// them.
void PrintRestoreReport(const RestoreTally& tally, ConsoleWriter& out);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_RESTORE_H_
