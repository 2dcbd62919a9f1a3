// SPDX-License-Identifier: MIT
// The tests' direct field reader, their walk over any reader and the
// name-and-alias match.
#include "support/scan_oracle.h"

#include <cstring>

#include "scan/record_edit.h"

namespace nicktool {

// Passes each field straight to the file and throws on failure; at_end_ then tells whether the
// last successful call was a read that came up short.
void DirectFieldIo::Read(int64_t offset, std::span<char> out) {
  const auto n = static_cast<int64_t>(out.size());
  const Result<int64_t> got = file_.ReadAt(offset, out.data(), n);
  if (!got.ok()) throw FileFailure(got.error());
  // Zeroes what the file could not supply: 10 bytes got of 36 asked leave the last 26 zero.
  std::memset(out.data() + *got, 0, static_cast<size_t>(n - *got));
  at_end_ = *got < n;
}

void DirectFieldIo::Write(int64_t offset, std::string_view data) {
  const auto n = static_cast<int64_t>(data.size());
  // Set before the write is tried, so a write that fails counts too.
  if (n != 0) wrote_ = true;
  if (n != 0) ThrowIfFailed(file_.WriteAt(offset, data.data(), n));
  at_end_ = false;
}

void WalkRecords(const OptionRow& option, FieldIo& io, ConsoleWriter& out,
                 ScanTally& tally) {
  (void)RecordWalk(option, io, out, tally).Run();
}

bool AliasMatchesName(std::string_view name, std::string_view alias) {
  return FieldText(name) == FieldText(alias);
}

}  // namespace nicktool
