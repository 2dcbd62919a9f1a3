// SPDX-License-Identifier: MIT
// The aliases two or more records share, found among the hashes of the alias
// table and confirmed by the texts: a group is never made by a hash alone.
#ifndef NICKTOOL_SCAN_SHARED_ALIASES_H_
#define NICKTOOL_SCAN_SHARED_ALIASES_H_

#include <cstdint>

#include "console/console_writer.h"
#include "scan/alias_table.h"
#include "scan/look_record.h"

namespace nicktool {

// How many aliases are shared, and by how many records in all.
struct SharedAliases {
  int64_t aliases = 0;
  int64_t users = 0;
};

// Finds in `table` (sorted ByHash) the groups of two or more records whose
// aliases are FoldedEqual, reading each record of a hash met more than once
// again through `reader`; records of one hash whose texts differ are split
// into their own groups, and a record whose alias is no longer one that is
// compared (ComparedAlias) joins none. The entries of one hash are left
// side by side, each group's in record order. With `out`, prints each
// group: its records' lines (PrintRecordLine) in file order, then an empty
// line; the groups in the order of their first record, each read again
// and printed where two of its records still share the alias.
// Returns the counts of the groups found, or, with `out`, of those printed.
// Throws FileFailure when a read fails, LookStopped when the reader's stop
// asks.
SharedAliases FindSharedAliases(AliasTable& table, RecordReader& reader,
                                ConsoleWriter* out);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_SHARED_ALIASES_H_
