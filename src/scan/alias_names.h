// SPDX-License-Identifier: MIT
// The aliases that are another record's name: each record's name's hash,
// kept from the look's pass or taken in a second pass over the file, is
// looked up among the alias table's hashes, keeping only the records that
// match an alias of another record; each is confirmed by the texts, read
// again.
#ifndef NICKTOOL_SCAN_ALIAS_NAMES_H_
#define NICKTOOL_SCAN_ALIAS_NAMES_H_

#include <cstdint>
#include <functional>

#include "console/console_writer.h"
#include "platform/file.h"
#include "scan/alias_table.h"
#include "scan/look_record.h"
#include "scan/name_keys.h"

namespace nicktool {

// The names with no NUL byte in their 36 bytes, for --check.
struct NamesWithoutNul {
  int64_t count = 0;
  int64_t first = 0;  // the first such record's number
};

// How many entries of 24 bytes a search keeps at most at a time: 4 MiB.
inline constexpr int64_t kNameSearchRoom = (int64_t{4} << 20) / 24;

// What the search is given besides the table.
struct NameSearch {
  File& file;  // each pass walks it afresh from its first record
  // Where given and not full(), the names' hashes, taken from it instead
  // of a pass over the file.
  const NameKeys* names = nullptr;
  int64_t block_size = BlockFieldIo::kDefaultBlock;
  uint64_t seed = 0;  // the one the table's hashes were made with
  // Asked at each block a pass loads: true throws LookStopped.
  std::function<bool()> stop = {};
  // How many entries the search keeps at most at a time: the records
  // matched and the aliases they match.
  int64_t room = kNameSearchRoom;
};

// Counts the aliases of `table` (sorted ByHash; left in any order) that are
// FoldedEqual to the name of another record, each confirmed by both records
// read again through `reader`. With `out`, prints, for each of them in
// record order: its line, the line of each other record whose name it
// equals (in file order), then an empty line (PrintRecordLine).
//
// Where the matches and their aliases need more than `search.room` entries,
// the aliases are taken in turns in record order, as many as leave room,
// with a look at every name for each turn; an alias whose matches alone do
// not fit has its lines printed as a pass over the file meets them.
//
// Throws FileFailure when a read fails, LookStopped when a stop is asked
// for.
int64_t FindAliasesThatAreNames(AliasTable& table, const NameSearch& search,
                                RecordReader& reader, ConsoleWriter* out);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_ALIAS_NAMES_H_
