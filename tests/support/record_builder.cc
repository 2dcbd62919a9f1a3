// SPDX-License-Identifier: MIT
// Record building for test fixtures.
#include "support/record_builder.h"

#include <algorithm>

#include "core/user_record.h"

namespace nicktool {

// Builds fixture records in memory: BuildRecord starts from a record full of filler and overwrites
// the name, the alias and the size byte, taking each text from BuildField at its exact width so
// the record's length never changes.
std::string BuildField(std::string_view text, size_t width, char pad) {
  std::string field(text.substr(0, width));
  // Added before the padding, so the text ends in a NUL even when `pad` is another byte.
  if (field.size() < width) field += '\0';
  field.resize(width, pad);
  return field;
}

std::string BuildRecord(const UserEntry& entry) {
  const size_t length = std::max<size_t>(
      static_cast<size_t>(entry.size) * kSizeUnit, kSizeOffset + kSizeWidth);
  std::string record(length, entry.filler);
  record.replace(kNameOffset, kNameWidth, BuildField(entry.name, kNameWidth));
  record.replace(kAliasOffset, kAliasWidth,
                 BuildField(entry.alias, kAliasWidth));
  record[kSizeOffset] = static_cast<char>(entry.size);
  return record;
}

}  // namespace nicktool
