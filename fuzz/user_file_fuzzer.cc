// libFuzzer target: runs the whole program in-process on the fake system,
// with the input's first byte choosing the option code and the rest as the
// user file, and aborts on any run that breaks the program's promises: the
// walk ends in time, listings write nothing, edits touch only the name and
// alias bytes of the record being listed, and the output is made of the
// program's own lines.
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

#include "cli/console_writer.h"
#include "cli/run.h"
#include "platform/fake_system.h"
#include "scan/field_io.h"
#include "scan/scan_report.h"
#include "scan/scan_walk.h"
#include "scan/user_record.h"

namespace nicktool {
namespace {

constexpr std::array<std::string_view, 6> kCodes = {"-L",  "-LS",  "-C",
                                                    "-CS", "-LSC", "-SW"};
constexpr char kUserFile[] = "USER.BBS";
constexpr char kBackupFile[] = "USER.BAK";

constexpr std::string_view kTitleLine =
    "NICKTOOL 0.07\xE1:  A Program to List/Clear Aliases from USER.BBS\r\n";
constexpr std::string_view kWarning =
    "WARNING:  You have selected the -C option, which will clear ALL the "
    "Aliases\r\n"
    "in your userfile.  In case you have done something silly and selected "
    "this\r\n"
    "option by accident, you now have 10 seconds to press any key to "
    "abort.\r\n"
    "\r\n";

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
  int64_t passes = 0;
};

PlainWalk WalkPlainly(const std::string& data, std::string_view code) {
  FakeSystem system;
  system.AddFile(kUserFile, data);
  PlainWalk walk;
  {
    ConsoleWriter out(system);
    std::unique_ptr<File> file = system.Open(kUserFile, OpenMode::kReadWrite);
    Check(file != nullptr, "the plain walk opens the file");
    CheckingIo io(*file);
    ScanTally tally;
    WalkRecords(code, io, out, tally);
    file->Close();
    PrintScanReport(tally, code, out);
    out.Flush();
    walk.passes = io.passes();
    Check(tally.total == walk.passes, "the tally counts every pass");
  }
  walk.output = system.output;
  walk.writes = system.writes;
  return walk;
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

std::string ExpectedClosing(std::string_view code, const Listing& listing,
                            int64_t passes) {
  if (listing.lines == 0) {
    if (code == "-L") return "No Aliases Found.\r\n";
    if (code == "-LS" || code == "-CS" || code == "-LSC") {
      return "No Matching Aliases Found\r\n";
    }
    return "";
  }
  std::string line = "\r\nFound " + std::to_string(listing.lines) +
                     " aliases out of a total of " +
                     std::to_string(passes - 1) + " users";
  if (listing.marked > 0) {
    line += code == "-SW" ? " and swapped " : " and cleared ";
    line += std::to_string(listing.marked) + " aliases";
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

  const PlainWalk plain = WalkPlainly(data, code);
  const auto records = static_cast<int64_t>(data.size()) / kSizeUnit;
  Check(plain.passes <= records + 2, "the walk ends within size/20 + 2 passes");

  // The program's writes are the plain walk's, in the same order.
  Check(system.writes.size() == plain.writes.size(), "the same writes");
  for (size_t i = 0; i < plain.writes.size(); ++i) {
    Check(system.writes[i].file == kUserFile &&
              system.writes[i].offset == plain.writes[i].offset &&
              system.writes[i].bytes == plain.writes[i].bytes,
          "the same writes");
  }
  const bool lists_only = code == "-L" || code == "-LS";
  Check(!lists_only || system.writes.empty(), "a listing writes nothing");
  Check(code != "-SW" || system.writes.size() % 2 == 0,
        "a swap writes the name and the alias");
  if (code == "-C" || code == "-CS" || code == "-LSC") {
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
    Check(out.substr(at, kWarning.size()) == kWarning, "the -C warning");
    at += kWarning.size();
  }
  Check(out.substr(at) == plain.output, "the plain walk's listing");
  const Listing listing = ParseListing(out, at, code);
  Check(listing.marked ==
            static_cast<int64_t>(code == "-SW" ? system.writes.size() / 2
                                               : system.writes.size()),
        "one mark per edit");
  Check(out.substr(listing.end) == ExpectedClosing(code, listing, plain.passes),
        "the closing lines");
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
