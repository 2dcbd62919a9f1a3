// SPDX-License-Identifier: MIT
// Records past 2 GiB and past 4 GiB: the walk lists, clears and swaps them
// at their own offsets, --duplicates and --check find them and their shape
// there, and the block reader reads and patches bytes there,
// with positions that a 32-bit size or offset would cut short. The user file
// is a sparse one held as its few bytes that are not zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/console_writer.h"
#include "core/user_record.h"
#include "scan/field_io.h"
#include "scan/look_walk.h"
#include "scan/record_edit.h"
#include "scan/scan_walk.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"
#include "support/scan_oracle.h"

namespace nicktool {
namespace {

constexpr int64_t k2GiB = int64_t{1} << 31;
constexpr int64_t k4GiB = int64_t{1} << 32;

// The longest record the size byte can give: 255 units of 20 bytes.
constexpr int64_t kLongest = 255 * kSizeUnit;

// A user file of `records` records of the longest length, every byte zero
// but each record's size byte and the bytes put or written over them; kept
// as those bytes alone, so a file of several GiB takes a few kilobytes.
// Only the calls the reader makes do anything.
class SparseUserFile final : public File {
 public:
  struct Write {
    int64_t offset;
    std::string bytes;
    friend bool operator==(const Write&, const Write&) = default;
  };

  explicit SparseUserFile(int64_t records) : size_(records * kLongest) {}

  void Put(int64_t offset, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      over_[offset + static_cast<int64_t>(i)] = bytes[i];
    }
    size_ = std::max(size_, offset + static_cast<int64_t>(bytes.size()));
  }

  Result<int64_t> ReadAt(int64_t offset, char* buf, int64_t n) override {
    const int64_t got = std::clamp<int64_t>(size_ - offset, 0, n);
    std::memset(buf, 0, static_cast<size_t>(got));
    // The size bytes of the records this read covers.
    int64_t record = offset / kLongest * kLongest;
    for (; record + kSizeOffset < offset + got; record += kLongest) {
      if (record + kSizeOffset >= offset) {
        buf[record + kSizeOffset - offset] = static_cast<char>(255);
      }
    }
    for (auto it = over_.lower_bound(offset);
         it != over_.end() && it->first < offset + got; ++it) {
      buf[it->first - offset] = it->second;
    }
    return got;
  }
  Status WriteAt(int64_t offset, const char* data, int64_t n) override {
    writes.push_back({offset, std::string(data, static_cast<size_t>(n))});
    Put(offset, writes.back().bytes);
    return {};
  }
  Result<int64_t> Size() override { return size_; }
  Status Truncate(int64_t) override {
    return IoError{.op = IoOp::kTruncate, .code = EPERM};
  }
  Status Sync() override { return {}; }
  EntryInfo Info() override {
    EntryInfo info;
    info.kind = EntryKind::kRegular;
    return info;
  }
  Status LockForEditing() override { return {}; }
  Status Close() override { return {}; }

  std::vector<Write> writes;

 private:
  int64_t size_;
  std::map<int64_t, char> over_;
};

TEST(LargeOffsets, TheWalkEditsRecordsPastTwoAndFourGiBWhereTheyLie) {
  // Record 421,100 starts past 2 GiB, record 842,200 past 4 GiB, and the
  // last one ends the file; every other record has no alias.
  constexpr int64_t kRecords = 842'202;
  const struct {
    int64_t index;
    const char* name;
    const char* alias;
  } kAliased[] = {
      {421'100, "PAST TWO", "P2"},
      {842'200, "PAST FOUR", "P4"},
      {kRecords - 1, "LAST ONE", "L1"},
  };
  static_assert(421'100 * kLongest > k2GiB && 842'200 * kLongest > k4GiB);
  enum Edit { kNothing, kClear, kSwap };
  const struct {
    const char* code;
    Edit edit;
  } kCases[] = {{"-L", kNothing}, {"-C", kClear}, {"-SW", kSwap}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    SparseUserFile file(kRecords);
    std::vector<SparseUserFile::Write> expected_writes;
    std::string expected_out;
    for (const auto& r : kAliased) {
      const int64_t at = r.index * kLongest;
      file.Put(at + kNameOffset, BuildField(r.name, kNameWidth));
      file.Put(at + kAliasOffset, BuildField(r.alias, kAliasWidth));
      switch (c.edit) {
        case kNothing:
          expected_out += ListingLine(r.name, r.alias);
          break;
        case kClear:
          expected_out += ListingLine(r.name, r.alias, "cleared.");
          expected_writes.push_back(
              {at + kAliasOffset, std::string(kAliasWriteWidth, '\0')});
          break;
        case kSwap:
          expected_out += ListingLine(r.name, r.alias, "swapped.");
          expected_writes.push_back(
              {at + kNameOffset, BuildField(r.alias, kNameWriteWidth)});
          expected_writes.push_back(
              {at + kAliasOffset, BuildField(r.name, kAliasWriteWidth)});
          break;
      }
    }
    FakeSystem console;
    ScanTally tally;
    {
      DirectFieldIo io(file);
      ConsoleWriter out(console);
      WalkRecords(*FindOption(c.code), io, out, tally);
      out.Flush();
    }
    EXPECT_EQ(console.output, expected_out);
    EXPECT_EQ(file.writes, expected_writes);
    EXPECT_EQ(tally.found, 3);
    // Every record once, and the pass that reads past the end.
    EXPECT_EQ(tally.passes, kRecords + 1);
  }
}

TEST(LargeOffsets, TheLooksFindRecordsAndTheWalksEndPastFourGiB) {
  constexpr int64_t kRecords = 842'203;
  const struct {
    int64_t index;
    const char* name;
    const char* alias;
  } kAliased[] = {
      {421'100, "PAST TWO", "Same"},
      {842'200, "PAST FOUR", "SAME"},
      {842'201, "LAST ONE", "past two"},
  };
  SparseUserFile file(kRecords);
  for (const auto& r : kAliased) {
    const int64_t at = r.index * kLongest;
    file.Put(at + kNameOffset, BuildField(r.name, kNameWidth));
    file.Put(at + kAliasOffset, BuildField(r.alias, kAliasWidth));
  }
  // The last record's size byte is 0: the walk ends there, 4 GiB in.
  const int64_t last = (kRecords - 1) * kLongest;
  file.Put(last + kSizeOffset, std::string(1, '\0'));
  const auto line = [](const auto& r) {
    std::string text = ListingLine(r.name, r.alias);
    return text.insert(text.size() - 2,
                       " " + std::to_string(r.index + 1) + " ");
  };
  // Small blocks, so that the passes read the fields one by one.
  const LookSettings settings{.block_size = 64};
  FakeSystem console;
  LookTally duplicates;
  LookTally check;
  {
    ConsoleWriter out(console);
    duplicates = LookAtFile(file, LookReport::kDuplicates, out, settings);
    check = LookAtFile(file, LookReport::kCheck, out, settings);
    out.Flush();
  }
  EXPECT_EQ(console.output, line(kAliased[0]) + line(kAliased[1]) + "\r\n" +
                                line(kAliased[2]) + line(kAliased[0]) + "\r\n");
  EXPECT_EQ(duplicates.shared.aliases, 1);
  EXPECT_EQ(duplicates.shared.users, 2);
  EXPECT_EQ(duplicates.aliases_that_are_names, 1);
  EXPECT_EQ(check.shape.walked, kRecords);
  EXPECT_EQ(check.shape.passes, kRecords);
  EXPECT_EQ(check.shape.records_by_size[255], kRecords - 1);
  EXPECT_EQ(check.shape.zero_record, kRecords);
  EXPECT_EQ(check.shape.zero_offset, last);
  EXPECT_GT(check.shape.zero_offset, k4GiB);
  EXPECT_EQ(check.shape.zero_unread, kLongest - kRecordHead);
  EXPECT_EQ(check.shape.cut_record, 0);
  EXPECT_EQ(check.shape.bytes_past, 0);
  EXPECT_TRUE(file.writes.empty());
}

TEST(LargeOffsets, TheBlockReaderReadsAndPatchesBytesPastTwoAndFourGiB) {
  SparseUserFile file(842'202);
  for (const int64_t at : {k2GiB - 3, k2GiB + 1000, k4GiB - 3, k4GiB + 7}) {
    SCOPED_TRACE(at);
    file.Put(at, "ABCDEF");
    BlockFieldIo io(file, 64);
    std::string got(6, 'x');
    io.Read(at, got);
    EXPECT_EQ(got, "ABCDEF");
    EXPECT_FALSE(io.AtEnd());
    // The held block starts at the read and holds the bytes written there.
    io.Write(at + 2, "cd");
    const std::span<const char> held = io.HeldFrom(at);
    ASSERT_GE(held.size(), 6u);
    EXPECT_EQ(std::string(held.data(), 6), "ABcdEF");
    EXPECT_TRUE(io.HeldFrom(at - k4GiB).empty());
    EXPECT_EQ(file.writes.back(), (SparseUserFile::Write{at + 2, "cd"}));
  }
}

}  // namespace
}  // namespace nicktool
