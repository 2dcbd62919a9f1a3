// SPDX-License-Identifier: MIT
// What the looks at the whole file (--duplicates, --check) share: a record
// read again whole, the texts they compare, a record's line, and the end of
// a look that a termination signal asked for.
#ifndef NICKTOOL_SCAN_LOOK_RECORD_H_
#define NICKTOOL_SCAN_LOOK_RECORD_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "console/console_writer.h"
#include "core/user_record.h"
#include "platform/file.h"
#include "scan/field_io.h"
#include "scan/folded_text.h"
#include "scan/record_edit.h"

namespace nicktool {

// Thrown where a termination signal ends a look between two records.
struct LookStopped {};

// A record's bytes up to its size byte, as read.
struct RecordHead {
  std::array<char, kRecordHead> bytes;
  std::string_view name() const {
    return {bytes.data() + kNameOffset, kNameWidth};
  }
  std::string_view alias() const {
    return {bytes.data() + kAliasOffset, kAliasWidth};
  }
};

// Reads records of the user file again, one read each, as the file holds
// them now.
class RecordReader {
 public:
  // `stop`, when given, is asked before each read: true throws LookStopped.
  explicit RecordReader(File& file, std::function<bool()> stop = {})
      : io_(file), stop_(std::move(stop)) {}

  // The head of the record at `offset`, NUL bytes past the file's end; good
  // until the next Read. Throws FileFailure when the read fails.
  const RecordHead& Read(int64_t offset);

 private:
  BlockFieldIo io_;
  std::function<bool()> stop_;
  RecordHead head_;
};

// The text of an alias field that is compared: the bytes before its NUL,
// where the alias is not empty (AliasIsEmpty) and has a NUL; nothing for
// any other.
std::optional<std::string_view> ComparedAlias(std::string_view alias);

// The text of a name field that can equal an alias: the bytes before its
// NUL, where there are 1 to kLongestAliasText of them; nothing for any
// other (an empty name, a longer one, one with no NUL). Inline: the look's
// pass asks it of every record.
inline std::optional<std::string_view> ComparedName(std::string_view name) {
  const size_t nul = FirstNul(name.substr(0, kLongestAliasText + 1));
  if (nul == std::string_view::npos || nul == 0) return std::nullopt;
  return name.substr(0, nul);
}

// A record's line of --duplicates: the listing's columns (an empty alias,
// shown by no listing, as blanks), then the record's number as a count
// item, and the line's end.
void PrintRecordLine(ConsoleWriter& out, std::string_view name,
                     std::string_view alias, int64_t record);

}  // namespace nicktool

#endif  // NICKTOOL_SCAN_LOOK_RECORD_H_
