// SPDX-License-Identifier: MIT
// The bundled sample user file cut at every length, under every option that
// does not wait: the program must end with the output and the file bytes of
// a plain walk that reads each field with its own call, and write nothing
// outside the name and alias bytes of the records it walked.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "cli/texts.h"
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

constexpr char kUserFile[] = "USER.BBS";

std::string ReadSample() {
  std::ifstream in(std::string(NICKTOOL_SOURCE_DIR) + "/samples/USER.BBS",
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Field reads that also note where each record starts (its size byte is
// the one 1-byte read of a pass).
class RecordNotingIo final : public FieldIo {
 public:
  explicit RecordNotingIo(File& file) : direct_(file) {}
  void Read(int64_t offset, std::span<char> out) override {
    direct_.Read(offset, out);
    if (out.size() == kSizeWidth) starts_.insert(offset - kSizeOffset);
    at_end_ = direct_.AtEnd();
  }
  void Write(int64_t offset, std::string_view data) override {
    direct_.Write(offset, data);
    at_end_ = direct_.AtEnd();
  }
  const std::set<int64_t>& starts() const { return starts_; }

 private:
  DirectFieldIo direct_;
  std::set<int64_t> starts_;
};

struct Result {
  std::string output;
  std::string user_file;
  std::set<int64_t> record_starts;  // filled by the plain walk only
};

void Stage(FakeSystem& system, const std::string& data,
           const std::string& code) {
  system.command_line = std::string(kUserFile) + " " + code;
  system.AddFile(kUserFile, data);
}

Result RunWhole(const std::string& data, const std::string& code,
                std::vector<FakeSystem::WriteRecord>& writes) {
  FakeSystem system;
  Stage(system, data, code);
  EXPECT_EQ(RunProgram(system), 0);
  EXPECT_EQ(system.open_handles, 0);
  writes = system.writes;
  return {system.output, system.files[kUserFile].data, {}};
}

// The same run's banner, walk and report, with every field read and written
// on its own.
Result RunPlainWalk(const std::string& data, const std::string& code) {
  FakeSystem system;
  Stage(system, data, code);
  Result result;
  {
    ConsoleWriter out(system);
    PrintBanner(out);
    std::unique_ptr<File> file = system.Open(kUserFile, OpenMode::kReadWrite);
    RecordNotingIo io(*file);
    ScanTally tally;
    WalkRecords(*FindOption(code), io, out, tally);
    (void)file->Close();
    PrintScanReport(tally, *FindOption(code), out);
    out.Flush();
    result.record_starts = io.starts();
  }
  result.output = system.output;
  result.user_file = system.files[kUserFile].data;
  return result;
}

// A write lies wholly in the 35 name bytes or the 20 alias bytes of a
// record that the walk reached.
bool InsideFields(const FakeSystem::WriteRecord& w,
                  const std::set<int64_t>& starts) {
  const auto size = static_cast<int64_t>(w.bytes.size());
  if (size == kNameWriteWidth && starts.count(w.offset - kNameOffset)) {
    return true;
  }
  return size == kAliasWriteWidth && starts.count(w.offset - kAliasOffset);
}

class Truncation : public testing::TestWithParam<const char*> {};

TEST_P(Truncation, EveryCutMatchesThePlainWalk) {
  const std::string code = GetParam();
  const std::string sample = ReadSample();
  ASSERT_GT(sample.size(), 1000u) << "samples/USER.BBS is missing";

  for (size_t length = 0; length <= sample.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    const std::string data = sample.substr(0, length);
    std::vector<FakeSystem::WriteRecord> writes;
    const Result whole = RunWhole(data, code, writes);
    const Result plain = RunPlainWalk(data, code);
    ASSERT_EQ(whole.output, plain.output);
    ASSERT_EQ(whole.user_file, plain.user_file);
    for (const auto& w : writes) {
      ASSERT_TRUE(InsideFields(w, plain.record_starts))
          << w.bytes.size() << " bytes at " << w.offset;
    }
    if (code == "-L" || code == "-LS") {
      ASSERT_TRUE(writes.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CodesThatDoNotWait, Truncation,
                         testing::Values("-L", "-LS", "-CS", "-LSC", "-SW"),
                         OptionCodeName());

}  // namespace
}  // namespace nicktool
