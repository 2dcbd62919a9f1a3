// The record walk under the failure trap.
#include "scan/scan_walk.h"

#include <array>
#include <cstring>
#include <memory>
#include <type_traits>

#include "cli/program_end.h"
#include "scan/user_record.h"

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

// The walk proper, for any field access. On the program's own path `Io` is
// the block reader itself: its reads are not virtual calls, and a record
// whose fields the held block has is looked at where it lies, its name and
// alias copied out only when it has an alias (most records have none, and
// ProcessRecord does nothing for them). Any other record gets the three
// reads in their order.
template <typename Io>
void Walk(std::string_view option_code, Io& io, ConsoleWriter& out,
          ScanTally& tally) {
  std::array<char, kNameWidth> name;
  std::array<char, kAliasWidth> alias;
  std::array<char, kSizeWidth> size;
  int64_t record = 0;  // offset of the current record
  while (!io.AtEnd()) {
    const char* held = nullptr;
    if constexpr (std::is_same_v<Io, BlockFieldIo>) {
      held = io.Held(record, kSizeOffset + kSizeWidth);
    }
    bool look = true;
    if (held != nullptr) {
      size[0] = held[kSizeOffset];
      look = !AliasIsEmpty(std::string_view(held + kAliasOffset, kAliasWidth));
      if (look) {
        std::memcpy(name.data(), held + kNameOffset, kNameWidth);
        std::memcpy(alias.data(), held + kAliasOffset, kAliasWidth);
      }
    } else {
      io.Read(record + kNameOffset, name);
      io.Read(record + kAliasOffset, alias);
      io.Read(record + kSizeOffset, size);
    }
    const int64_t length = static_cast<unsigned char>(size[0]) * kSizeUnit;
    if (look) {
      ProcessRecord(option_code, std::string_view(name.data(), name.size()),
                    std::string_view(alias.data(), alias.size()),
                    record + kNameOffset, record + kAliasOffset, io, out,
                    tally);
    }
    record += length;
    ++tally.total;
    // A length of 0 would read the same record again for ever.
    if (length == 0) break;
  }
}

}  // namespace

void WalkRecords(std::string_view option_code, FieldIo& io, ConsoleWriter& out,
                 ScanTally& tally) {
  if (auto* block = dynamic_cast<BlockFieldIo*>(&io)) {
    Walk(option_code, *block, out, tally);
  } else {
    Walk(option_code, io, out, tally);
  }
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
