// SPDX-License-Identifier: MIT
// Records read again, the compared texts, and a record's line.
#include "scan/look_record.h"

#include "scan/folded_text.h"
#include "scan/record_edit.h"

namespace nicktool {

const RecordHead& RecordReader::Read(int64_t offset) {
  // Stop is asked ahead of the read, so a LookStopped leaves head_ holding the record read before;
  // with no stop function the question is skipped.
  if (stop_ && stop_()) throw LookStopped();
  (void)io_.ReadFresh(offset, head_.bytes);
  return head_;
}

std::optional<std::string_view> ComparedAlias(std::string_view alias) {
  if (AliasIsEmpty(alias)) return std::nullopt;
  const size_t nul = FirstNul(alias);
  if (nul == std::string_view::npos) return std::nullopt;
  // A view into the caller's field, not a copy: taken from a RecordReader's head, it changes with
  // the next Read.
  return alias.substr(0, nul);
}

void PrintRecordLine(ConsoleWriter& out, std::string_view name,
                     std::string_view alias, int64_t record) {
  static constexpr char kBlank[kAliasWidth] = {};
  WriteListingColumns(
      out, name,
      AliasIsEmpty(alias) ? std::string_view(kBlank, kAliasWidth) : alias);
  out.WriteCount(record);
  out.EndLine();
}

}  // namespace nicktool
