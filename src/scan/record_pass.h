// SPDX-License-Identifier: MIT
// A reading pass over the user file: the records walked as the listing walks
// them (from the first, by each one's size byte, while the end-of-file flag
// is clear, ending at a size byte of 0 inside the file), each handed as
// read to a visitor, for the options that write nothing and look at the
// whole file.
#ifndef NICKTOOL_SCAN_RECORD_PASS_H_
#define NICKTOOL_SCAN_RECORD_PASS_H_

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "core/user_record.h"
#include "scan/field_io.h"

namespace nicktool {

// One pass of the walk: a record as read.
struct PassedRecord {
  int64_t number = 0;      // from 1
  int64_t offset = 0;      // where it starts in the file
  std::string_view name;   // kNameWidth bytes, NUL bytes past the file's end
  std::string_view alias;  // kAliasWidth bytes, the same
  unsigned size = 0;       // its size byte (0 past the file's end)
  bool size_in_file = false;
};

// How a pass ended.
struct PassEnd {
  int64_t passes = 0;  // the records walked, the last one included
  // The last pass's offset: where a size byte of 0 ended the walk, or where
  // the reads ran past the file's end.
  int64_t last_offset = 0;
  // The offset of the pass before the last; -1 where there was none.
  int64_t before_last_offset = -1;
  bool zero_size_stop = false;  // a size byte of 0 inside the file ended it
  bool stopped = false;         // `stop` answered true
};

// Walks the records reachable through `io` from the first, as the listing
// does, calling `visit(const PassedRecord&)` for each pass, the last one
// (read short at the file's end, or of size byte 0) included. Records the
// reader holds up to their size byte are looked at in place; the others are
// read field by field, as the listing reads them. `stop`, when given, is
// asked at the start and at each block the reader loads: true ends the pass
// there. Throws FileFailure when a read fails.
template <typename Visit>
PassEnd WalkEveryRecord(FieldIo& io, Visit&& visit,
                        const std::function<bool()>& stop = {}) {
  PassEnd end;
  int64_t offset = 0;
  const auto passed = [&end, &offset] {
    if (end.passes > 0) end.before_last_offset = end.last_offset;
    end.last_offset = offset;
    ++end.passes;
  };
  std::array<char, kNameWidth> name;
  std::array<char, kAliasWidth> alias;
  std::array<char, kSizeWidth> size;
  while (!io.AtEnd()) {
    if (stop && stop()) {
      end.stopped = true;
      return end;
    }
    const std::span<const char> held = io.HeldFrom(offset);
    int64_t at = 0;
    const auto left = static_cast<int64_t>(held.size());
    while (left - at >= kRecordHead) {
      const char* const fields = held.data() + at;
      const auto record_size = static_cast<unsigned char>(fields[kSizeOffset]);
      passed();
      visit(PassedRecord{end.passes, offset,
                         std::string_view(fields + kNameOffset, kNameWidth),
                         std::string_view(fields + kAliasOffset, kAliasWidth),
                         record_size, true});
      if (record_size == 0) {
        end.zero_size_stop = true;
        return end;
      }
      offset += record_size * kSizeUnit;
      at += record_size * kSizeUnit;
    }
    if (at > 0) continue;  // on with the next record, held or not
    io.Read(offset + kNameOffset, name);
    io.Read(offset + kAliasOffset, alias);
    io.Read(offset + kSizeOffset, size);
    const bool size_in_file = !io.AtEnd();
    const auto record_size = static_cast<unsigned char>(size[0]);
    passed();
    visit(PassedRecord{end.passes, offset,
                       std::string_view(name.data(), kNameWidth),
                       std::string_view(alias.data(), kAliasWidth), record_size,
                       size_in_file});
    if (record_size == 0) {
      // Past the file's end the end-of-file flag ends the walk anyway.
      end.zero_size_stop = size_in_file;
      return end;
    }
    offset += record_size * kSizeUnit;
  }
  return end;
}

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_RECORD_PASS_H_
