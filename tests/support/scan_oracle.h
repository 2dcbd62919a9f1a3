// SPDX-License-Identifier: MIT
// The tests' oracles for the scan, the plain forms the program's faster ones
// must agree with: a field reader that goes to the file for every field, a
// walk of the records over any reader, and the name-and-alias match.
#ifndef NICKTOOL_TESTS_SUPPORT_DIRECT_FIELD_IO_H_
#define NICKTOOL_TESTS_SUPPORT_DIRECT_FIELD_IO_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console_writer.h"
#include "core/option.h"
#include "platform/system.h"
#include "scan/field_io.h"
#include "scan/scan_walk.h"

namespace nicktool {

// Goes to the file for every field: the plain form the block reader must
// agree with. Failures throw FileFailure as the block reader's do.
class DirectFieldIo final : public FieldIo {
 public:
  explicit DirectFieldIo(File& file) : file_(file) {}

  void Read(int64_t offset, std::span<char> out) override;
  void Write(int64_t offset, std::string_view data) override;

 protected:
  Result<int64_t> CurrentLength() override { return file_.Size(); }

 private:
  File& file_;
};

// RecordWalk(option, io, out, tally).Run(), whether it ran to the end or
// was stopped.
void WalkRecords(const OptionRow& option, FieldIo& io, ConsoleWriter& out,
                 ScanTally& tally);

// The name and the alias agree byte for byte, NUL included: their texts up
// to and including their first NUL byte (FieldText) are equal.
bool AliasMatchesName(std::string_view name, std::string_view alias);

}  // namespace nicktool

#endif  // NICKTOOL_TESTS_SUPPORT_DIRECT_FIELD_IO_H_
