// SPDX-License-Identifier: MIT
// libFuzzer target: runs the whole program in-process on the fake system,
// with the input's first byte choosing the option code and the rest as the
// user file, and aborts on any run that breaks the program's promises: the
// walk ends in time, listings write nothing, edits touch only the name and
// alias bytes of the record being listed and write what the option says,
// the output is made of the program's own lines, and the block reader
// agrees with plain field reads whatever its block size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "console/console_writer.h"
#include "core/user_record.h"
#include "scan/field_io.h"
#include "scan/scan_report.h"
#include "scan/scan_walk.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/scan_oracle.h"

namespace nicktool {
namespace {

constexpr std::array<std::string_view, 6> kCodes = {"-L",  "-LS",  "-C",
                                                    "-CS", "-LSC", "-SW"};
constexpr char kUserFile[] = "USER.BBS";
constexpr char kBackupFile[] = "USER.BAK";

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "user_file_fuzzer: violated: %s\n", what);
  std::abort();
}

// The plain walk's field access, which also checks that every write belongs
// to the record of the current pass: 35 bytes at its name or 20 at its
// alias. A pass is counted at its size-byte read.
class CheckingIo final : public FieldIo {
 public:
  explicit CheckingIo(File& file) : direct_(file) {}

  void Read(int64_t offset, std::span<char> out) override {
    direct_.Read(offset, out);
    if (out.size() == kSizeWidth) {
      ++passes_;
      record_ = offset - kSizeOffset;
    }
    at_end_ = direct_.AtEnd();
  }

  void Write(int64_t offset, std::string_view data) override {
    const auto n = static_cast<int64_t>(data.size());
    Check((n == kNameWriteWidth && offset == record_ + kNameOffset) ||
              (n == kAliasWriteWidth && offset == record_ + kAliasOffset),
          "a write outside the current record's name and alias bytes");
    direct_.Write(offset, data);
    at_end_ = direct_.AtEnd();
  }

  int64_t passes() const { return passes_; }

 private:
  DirectFieldIo direct_;
  int64_t passes_ = 0;
  int64_t record_ = -1;
};

struct PlainWalk {
  std::string output;  // the listing and the closing lines
  std::vector<FakeSystem::WriteRecord> writes;
  std::string data;  // the user file afterwards
  int64_t passes = 0;
};

// Walks `data` outside the program: with plain field reads, each write
// checked, when `block_size` is 0; else on the block reader with blocks that
// small, which the walk treats as it does the program's own.
PlainWalk WalkPlainly(const std::string& data, std::string_view code,
                      int64_t block_size = 0) {
  FakeSystem system;
  system.AddFile(kUserFile, data);
  PlainWalk walk;
  {
    ConsoleWriter out(system);
    std::unique_ptr<File> file = system.Open(kUserFile, OpenMode::kReadWrite);
    Check(file != nullptr, "the plain walk opens the file");
    ScanTally tally;
    if (block_size == 0) {
      CheckingIo io(*file);
      WalkRecords(*FindOption(code), io, out, tally);
      Check(tally.passes == io.passes(), "the tally counts every pass");
    } else {
      BlockFieldIo io(*file, block_size);
      WalkRecords(*FindOption(code), io, out, tally);
    }
    walk.passes = tally.passes;
    (void)file->Close();
    PrintScanReport(tally, *FindOption(code), out);
    out.Flush();
  }
  walk.output = system.output;
  walk.writes = system.writes;
  walk.data = system.files[kUserFile].data;
  return walk;
}

bool SameWrites(const std::vector<FakeSystem::WriteRecord>& a,
                const std::vector<FakeSystem::WriteRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].file != b[i].file || a[i].offset != b[i].offset ||
        a[i].bytes != b[i].bytes) {
      return false;
    }
  }
  return true;
}

// The walk worked out field by field on a copy of the file, without the
// program's code: what each pass should list and write, and the file after.
struct Expected {
  std::string listing;  // as redirected output shows it
  std::vector<FakeSystem::WriteRecord> writes;
  std::string data;
  int64_t found = 0;
  int64_t marked = 0;
  int64_t passes = 0;
};

// A field's bytes at `at`, NUL bytes past the end of the file.
std::string FieldAt(const std::string& data, int64_t at, int64_t width) {
  std::string field(static_cast<size_t>(width), '\0');
  for (int64_t i = 0; i < width; ++i) {
    if (at + i < static_cast<int64_t>(data.size())) {
      field[static_cast<size_t>(i)] = data[static_cast<size_t>(at + i)];
    }
  }
  return field;
}

// A listing column in redirected output: the bytes before the field's NUL,
// then blanks up to one short of the field's width (the NUL is not written);
// a field with no NUL shows as a full width of blanks.
std::string ColumnText(const std::string& field) {
  const size_t nul = field.find('\0');
  if (nul == std::string::npos) return std::string(field.size(), ' ');
  return field.substr(0, nul) + std::string(field.size() - nul - 1, ' ');
}

Expected ExpectedWalk(std::string data, std::string_view code) {
  Expected e;
  // The end-of-file flag: set by the size read when the size byte lies past
  // the end, cleared by any write.
  bool at_end = false;
  auto write = [&](int64_t at, const std::string& bytes) {
    const size_t end = static_cast<size_t>(at) + bytes.size();
    if (data.size() < end) data.resize(end, '\0');
    data.replace(static_cast<size_t>(at), bytes.size(), bytes);
    e.writes.push_back({kUserFile, at, bytes});
    at_end = false;
  };
  auto text = [](const std::string& field) {
    const size_t nul = field.find('\0');
    return nul == std::string::npos ? std::string() : field.substr(0, nul + 1);
  };
  for (int64_t at = 0; !at_end;) {
    ++e.passes;
    const std::string name = FieldAt(data, at + kNameOffset, kNameWidth);
    const std::string alias = FieldAt(data, at + kAliasOffset, kAliasWidth);
    // A size byte past the end reads as 0.
    const bool size_in_file =
        at + kSizeOffset < static_cast<int64_t>(data.size());
    at_end = !size_in_file;
    const int64_t length =
        static_cast<unsigned char>(FieldAt(data, at + kSizeOffset, 1)[0]) *
        kSizeUnit;
    bool swapped = false;
    const bool match = text(name) == text(alias);
    const bool selected = (code != "-LS" && code != "-CS") || match;
    const auto first = static_cast<unsigned char>(alias[0]);
    if (selected && first != 0 && first != kNoAliasMark) {
      ++e.found;
      e.listing += "User: " + ColumnText(name) + "Alias: " + ColumnText(alias);
      if (code == "-C" || ((code == "-CS" || code == "-LSC") && match)) {
        write(at + kAliasOffset, std::string(kAliasWriteWidth, '\0'));
        e.listing += "cleared.";
        ++e.marked;
      } else if (code == "-SW") {
        write(at + kNameOffset, alias + std::string(14, '\0'));
        write(at + kAliasOffset, name.substr(0, kAliasWriteWidth));
        e.listing += "swapped.";
        ++e.marked;
        swapped = true;
      }
      e.listing += "\r\n";
    }
    // A record of length 0 is read again on the next pass: when its size
    // byte is in the file, or it was swapped, that would go on for ever. A
    // cleared record past the end gets that one more pass, which reads its
    // emptied alias and ends the walk.
    if (length == 0 && (size_in_file || swapped)) break;
    at += length;
  }
  e.data = std::move(data);
  return e;
}

// Reads a fixed-width column at `at`: `bytes` bytes of anything, or
// `bytes` + 1 blanks, followed by `next`. Returns the position after `next`,
// or npos.
size_t Column(std::string_view out, size_t at, size_t bytes,
              std::string_view next) {
  auto followed_at = [&](size_t end) {
    return end + next.size() <= out.size() &&
           out.substr(end, next.size()) == next;
  };
  if (followed_at(at + bytes)) return at + bytes + next.size();
  const size_t wide = bytes + 1;
  if (followed_at(at + wide) &&
      out.substr(at, wide).find_first_not_of(' ') == std::string_view::npos) {
    return at + wide + next.size();
  }
  return std::string_view::npos;
}

struct Listing {
  int64_t lines = 0;
  int64_t marked = 0;  // lines ending in "cleared." or "swapped."
  size_t end = 0;      // where the closing lines begin
};

// Parses the listing lines of redirected output from `at`: "User: ", the
// name column (35 bytes, or 36 blanks), "Alias: ", the alias column (20
// bytes, or 21 blanks), the option's mark where it has one, a line end.
Listing ParseListing(std::string_view out, size_t at, std::string_view code) {
  const std::string_view mark = code == "-SW" ? "swapped." : "cleared.";
  const bool always_marked = code == "-C" || code == "-CS" || code == "-SW";
  const bool may_mark = always_marked || code == "-LSC";
  Listing listing;
  while (out.substr(at, 6) == "User: ") {
    size_t p = Column(out, at + 6, kNameWriteWidth, "Alias: ");
    Check(p != std::string_view::npos, "a listing line's name column");
    const size_t plain = Column(out, p, kAliasWriteWidth, "\r\n");
    const size_t marked =
        may_mark ? Column(out, p, kAliasWriteWidth, std::string(mark) + "\r\n")
                 : std::string_view::npos;
    Check(plain != std::string_view::npos || marked != std::string_view::npos,
          "a listing line's alias column and end");
    Check(!always_marked || marked != std::string_view::npos,
          "every listed alias is cleared or swapped under this option");
    if (marked != std::string_view::npos) {
      ++listing.marked;
      at = marked;
    } else {
      at = plain;
    }
    ++listing.lines;
  }
  listing.end = at;
  return listing;
}

std::string ExpectedClosing(std::string_view code, int64_t lines,
                            int64_t marked, int64_t passes) {
  if (lines == 0) {
    if (code == "-L") return "No Aliases Found.\r\n";
    if (code == "-LS" || code == "-CS" || code == "-LSC") {
      return "No Matching Aliases Found\r\n";
    }
    return "";
  }
  std::string line = "\r\nFound " + std::to_string(lines) +
                     " aliases out of a total of " +
                     std::to_string(passes - 1) + " users";
  if (marked > 0) {
    line += code == "-SW" ? " and swapped " : " and cleared ";
    line += std::to_string(marked) + " aliases";
  }
  return line + ".\r\n";
}

void CheckOneRun(std::string_view code, const std::string& data) {
  FakeSystem system;
  system.command_line = std::string(kUserFile) + " " + std::string(code);
  // A terminal keyboard with no key coming: "-C" waits out its window on
  // the fake clock.
  system.stdin_redirected = false;
  system.AddFile(kUserFile, data);
  Check(RunProgram(system) == 0, "exit status 0");
  Check(system.open_handles == 0, "every file closed");
  Check(system.finish_calls == 1 && !system.key_mode_at_finish,
        "the keyboard restored at the end");

  // Each pass but the last two reads a whole size byte (so starts at least
  // 162 bytes before the end) and steps on by at least 20 bytes; a clear of
  // a record cut before its size byte earns it one pass more.
  const PlainWalk plain = WalkPlainly(data, code);
  const auto size = static_cast<int64_t>(data.size());
  const int64_t bound = (size >= 162 ? (size - 162) / kSizeUnit + 1 : 0) + 2;
  Check(plain.passes <= bound,
        "the walk ends within (size - 162)/20 + 3 passes");

  // The block reader agrees with plain reads at every block size, whether
  // fields straddle its blocks or blocks are smaller than a field.
  for (const int64_t block :
       {int64_t{1}, int64_t{64}, int64_t{181}, 1 + size % 397}) {
    const PlainWalk blocks = WalkPlainly(data, code, block);
    Check(blocks.passes == plain.passes && blocks.output == plain.output &&
              blocks.data == plain.data &&
              SameWrites(blocks.writes, plain.writes),
          "small blocks walk as plain reads do");
  }

  // The program's writes are the plain walk's, in the same order, and both
  // are what the record fields ask for.
  Check(SameWrites(system.writes, plain.writes), "the same writes");
  const Expected expected = ExpectedWalk(data, code);
  Check(plain.passes == expected.passes, "one pass per record and one more");
  Check(SameWrites(system.writes, expected.writes),
        "the writes the listed records ask for");
  Check(system.files[kUserFile].data == expected.data,
        "the user file changed only by those writes");
  const bool lists_only = code == "-L" || code == "-LS";
  Check(!lists_only || system.writes.empty(), "a listing writes nothing");
  Check(!lists_only || system.files[kUserFile].data == data,
        "a listing leaves the file as it was");
  Check(code != "-SW" || system.writes.size() % 2 == 0,
        "a swap writes the name and the alias");
  const bool backs_up = code == "-C" || code == "-CS" || code == "-LSC";
  Check(system.files.size() == (backs_up ? 2u : 1u),
        "a backup for the clearing options only, and no other file");
  if (backs_up) {
    Check(system.files[kBackupFile].data == data,
          "the backup holds the file as it was");
  }

  // The output: banner, the warning for "-C", listing lines, closing lines.
  const std::string_view out = system.output;
  Check(out.substr(0, 2) == "\r\n", "the banner's empty first line");
  Check(out.substr(2, kTitleLine.size()) == kTitleLine, "the banner's title");
  size_t at = 2 + kTitleLine.size();
  const size_t copyright_end = out.find("\r\n", at);
  Check(copyright_end != std::string_view::npos && copyright_end > at,
        "the banner's copyright line");
  at = copyright_end + 2;
  Check(out.substr(at, 2) == "\r\n", "the banner's empty last line");
  at += 2;
  if (code == "-C") {
    Check(out.substr(at, kClearAllWarning.size()) == kClearAllWarning,
          "the -C warning");
    at += kClearAllWarning.size();
  }
  Check(out.substr(at) == plain.output, "the plain walk's listing");
  const Listing listing = ParseListing(out, at, code);
  Check(listing.marked == static_cast<int64_t>(code == "-SW"
                                                   ? system.writes.size() / 2
                                                   : system.writes.size()),
        "one mark per edit");
  Check(out.substr(listing.end) ==
            ExpectedClosing(code, listing.lines, listing.marked, plain.passes),
        "the closing lines");
  Check(out.substr(at) == expected.listing +
                              ExpectedClosing(code, expected.found,
                                              expected.marked, expected.passes),
        "the listing lines the records ask for");
}

}  // namespace
}  // namespace nicktool

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view code = nicktool::kCodes[data[0] % 6];
  const std::string user_file(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  nicktool::CheckOneRun(code, user_file);
  return 0;
}
