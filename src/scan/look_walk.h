// SPDX-License-Identifier: MIT
// --duplicates and --check: the user file walked as the listing walks it,
// reading only, once (twice where it has too many records for their names
// to be kept), with what the walk finds of the file's shape, under the
// failure trap.
#ifndef NICKTOOL_SCAN_LOOK_WALK_H_
#define NICKTOOL_SCAN_LOOK_WALK_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "console/console_writer.h"
#include "core/invocation.h"
#include "core/option.h"
#include "files/found_file.h"
#include "platform/system.h"
#include "scan/alias_names.h"
#include "scan/field_io.h"
#include "scan/name_keys.h"
#include "scan/shared_aliases.h"

namespace nicktool {

// What the walk found of the file's shape, for --check. Records are
// numbered from 1, bytes from 0; a record number of 0 stands for none.
struct FileShape {
  // The passes of the walk, the last one (at the file's end or at a size
  // byte of 0) included: the listing counts one user fewer.
  int64_t passes = 0;
  // The records walked: the passes whose size byte is in the file.
  int64_t walked = 0;
  // The records walked with a size byte other than 0, by that byte.
  std::array<int64_t, 256> records_by_size{};
  // A size byte of 0 inside the file ended the walk: that record, where it
  // starts and the bytes after its size byte, which no option reads.
  int64_t zero_record = 0, zero_offset = 0, zero_unread = 0;
  // The last record, whose size byte is in the file, is cut short: it, where
  // it starts and the bytes it lacks.
  int64_t cut_record = 0, cut_offset = 0, cut_lacks = 0;
  // Bytes after the last whole record, too few to hold a size byte.
  int64_t bytes_past = 0;
  // Records shorter than their head (kRecordHead bytes): how many, the
  // first one and where it starts.
  int64_t short_records = 0, short_first = 0, short_first_offset = 0;
  NamesWithoutNul names_without_nul;
  // Aliases that are not empty and have no NUL byte (listed as blanks).
  int64_t aliases_without_nul = 0, alias_first_without_nul = 0;
  // Aliases whose first byte is 20, and the first such record.
  int64_t emptied_aliases = 0, emptied_first = 0;
};

// What a look found.
struct LookTally {
  FileShape shape;
  SharedAliases shared;
  int64_t aliases_that_are_names = 0;
};

// How a look goes about it; the run's own values are the defaults.
struct LookSettings {
  uint64_t seed = 0;  // for the texts' hashes
  int64_t block_size = BlockFieldIo::kDefaultBlock;
  int64_t room = kNameSearchRoom;
  // How many records' names the pass keeps at most; more are read again in
  // a second pass.
  int64_t name_room = kNameKeysRoom;
  std::function<bool()> stop = {};
};

// Looks at the open user file as `option` asks (LookReport::kDuplicates
// prints the shared aliases and the aliases that are another's name, as it
// finds them; kCheck prints nothing here) and returns what it found. Throws
// FileFailure when a read fails, LookStopped when `settings.stop` asks.
LookTally LookAtFile(File& file, LookReport look, ConsoleWriter& out,
                     const LookSettings& settings = {});

// The look the option asks for at the user file found at the start
// (`user_file`; null where none was found), which it then closes; a file
// that cannot be used prints the not-found message (or, where a rule of
// this program's own refused it, the refusal line with `refused`) and
// returns nothing, with the failed call as the outcome's `failure`. A
// termination signal ends the look between two records: nothing is returned
// then, with no message. The hashes are seeded from the clock.
ScanOutcome<LookTally> RunLook(Process& process, Clock& clock,
                               ConsoleWriter& out, const Invocation& invocation,
                               FoundFile* user_file,
                               std::string_view refused = "");

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_LOOK_WALK_H_
