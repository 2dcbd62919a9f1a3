// What happens to one record: whether its alias is dealt with under the
// option code, its listing line, and the clearing or swapping writes.
#ifndef NICKTOOL_SCAN_RECORD_EDIT_H_
#define NICKTOOL_SCAN_RECORD_EDIT_H_

#include <cstdint>
#include <string_view>

#include "console/console_writer.h"
#include "scan/field_io.h"
#include "core/user_record.h"

namespace nicktool {

// The four counts of a scan.
struct ScanTally {
  int64_t found = 0;    // aliases listed
  int64_t cleared = 0;  // aliases cleared
  int64_t swapped = 0;  // records swapped
  int64_t total = 0;    // passes of the walk, the extra one included
};

// A field's text up to and including its first NUL byte; empty when the
// field holds none.
std::string_view FieldText(std::string_view field);

// The name and the alias agree byte for byte, NUL included.
bool AliasMatchesName(std::string_view name, std::string_view alias);

// No alias: the first byte is 0 or 20.
inline bool AliasIsEmpty(std::string_view alias) {
  const auto first = static_cast<unsigned char>(alias[0]);
  return first == 0 || first == kNoAliasMark;
}

// Deals with one record, read as `name` (36 bytes) and `alias` (21 bytes)
// from the given file offsets. Prints its listing line, writes through `io`
// and counts in `tally` as `option_code` asks. A failed write throws
// FileFailure with the bytes written before it in place.
void ProcessRecord(std::string_view option_code, std::string_view name,
                   std::string_view alias, int64_t name_offset,
                   int64_t alias_offset, FieldIo& io, ConsoleWriter& out,
                   ScanTally& tally);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_RECORD_EDIT_H_
