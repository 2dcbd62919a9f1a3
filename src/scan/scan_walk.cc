// The record walk under the failure trap.
#include "scan/scan_walk.h"

#include <array>
#include <cstring>
#include <memory>

#include "console/program_end.h"
#include "core/user_record.h"

namespace nicktool {

namespace {

std::unique_ptr<File> OpenOrFail(System& system, std::string_view name,
                                 OpenMode mode) {
  std::unique_ptr<File> file = system.Open(name, mode);
  if (!file) throw FileFailure();
  return file;
}

// The working handle: read-write where allowed, else write-only, else
// read-only. None of these opens creates a file.
std::unique_ptr<File> OpenWorking(System& system, std::string_view name) {
  for (OpenMode mode :
       {OpenMode::kReadWrite, OpenMode::kWriteOnly, OpenMode::kReadOnly}) {
    if (std::unique_ptr<File> file = system.Open(name, mode)) return file;
  }
  throw FileFailure();
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// How far into a record the walk reads: up to and including its size byte.
constexpr int64_t kRecordReach = kSizeOffset + kSizeWidth;

// Deals with the record at `record` whose name and alias are as given.
void Look(std::string_view option_code, int64_t record, const char* name,
          const char* alias, FieldIo& io, ConsoleWriter& out,
          ScanTally& tally) {
  ProcessRecord(option_code, std::string_view(name, kNameWidth),
                std::string_view(alias, kAliasWidth), record + kNameOffset,
                record + kAliasOffset, io, out, tally);
}

// Walks on from `record` through the records whose fields the block reader
// holds, looking at them where they lie: reading them through Read would
// give the same bytes and leave the end-of-file flag clear, as it is while
// the walk goes on. A record's name and alias are copied out only when it
// has an alias; most records have none, and ProcessRecord does nothing for
// them. Returns false when a record of length 0 has ended the walk.
bool WalkHeld(std::string_view option_code, BlockFieldIo& io,
              ConsoleWriter& out, ScanTally& tally, int64_t& record) {
  std::array<char, kNameWidth> name;
  std::array<char, kAliasWidth> alias;
  std::span<const char> held = io.HeldFrom(record);
  while (static_cast<int64_t>(held.size()) >= kRecordReach) {
    const char* const fields = held.data();
    const int64_t length =
        static_cast<unsigned char>(fields[kSizeOffset]) * kSizeUnit;
    const bool has_alias =
        !AliasIsEmpty(std::string_view(fields + kAliasOffset, kAliasWidth));
    if (has_alias) {
      std::memcpy(name.data(), fields + kNameOffset, kNameWidth);
      std::memcpy(alias.data(), fields + kAliasOffset, kAliasWidth);
      Look(option_code, record, name.data(), alias.data(), io, out, tally);
    }
    ++tally.total;
    if (length == 0) return false;  // it would be read again for ever
    record += length;
    if (has_alias) {
      held = io.HeldFrom(record);  // a write may have moved the block
    } else if (held.size() > static_cast<size_t>(length)) {
      held = held.subspan(static_cast<size_t>(length));
    } else {
      held = {};
    }
  }
  return true;
}

// The walk proper, for any field access; on the program's own path `io` is
// the block reader, and the records it holds are walked in place. Any other
// record gets the three reads in their order.
void Walk(std::string_view option_code, FieldIo& io, BlockFieldIo* block,
          ConsoleWriter& out, ScanTally& tally) {
  std::array<char, kNameWidth> name;
  std::array<char, kAliasWidth> alias;
  std::array<char, kSizeWidth> size;
  int64_t record = 0;  // offset of the current record
  while (!io.AtEnd()) {
    if (block != nullptr &&
        !WalkHeld(option_code, *block, out, tally, record)) {
      break;
    }
    io.Read(record + kNameOffset, name);
    io.Read(record + kAliasOffset, alias);
    io.Read(record + kSizeOffset, size);
    const int64_t length = static_cast<unsigned char>(size[0]) * kSizeUnit;
    Look(option_code, record, name.data(), alias.data(), io, out, tally);
    record += length;
    ++tally.total;
    // A length of 0 would read the same record again for ever.
    if (length == 0) break;
  }
}

}  // namespace

void WalkRecords(std::string_view option_code, FieldIo& io, ConsoleWriter& out,
                 ScanTally& tally) {
  Walk(option_code, io, dynamic_cast<BlockFieldIo*>(&io), out, tally);
}

ScanTally RunScan(System& system, ConsoleWriter& out, const Invocation& call) {
  ScanTally tally;
  try {
    // The read-only open proves the file exists before the working open.
    std::unique_ptr<File> proof =
        OpenOrFail(system, call.user_file_path, OpenMode::kReadOnly);
    std::unique_ptr<File> work = OpenWorking(system, call.user_file_path);
    {
      BlockFieldIo io(*work);
      WalkRecords(call.option_code, io, out, tally);
    }
    const bool work_closed = work->Close();
    const bool proof_closed = proof->Close();
    if (!work_closed || !proof_closed) throw FileFailure();
  } catch (const FileFailure&) {
    out.WriteText("ERROR: File ");
    out.WriteText(TrimTrailingBlanks(call.user_file_path));
    out.WriteText(" not found.  Type 'NICKTOOL ?' for help.", true);
    out.WriteText("", true);
    EndProgram();
  }
  return tally;
}

}  // namespace nicktool
