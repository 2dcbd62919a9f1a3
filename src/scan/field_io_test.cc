// SPDX-License-Identifier: MIT
// The block reader must behave exactly like reading every field with its own
// call: the same bytes, the same end-of-file flag, and later reads that see
// earlier writes, whatever the block size and however records overlap.
#include "scan/field_io.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console_writer.h"
#include "scan/record_edit.h"
#include "scan/scan_walk.h"
#include "support/fake_system.h"
#include "support/record_builder.h"
#include "support/scan_oracle.h"

namespace nicktool {
namespace {

using namespace std::string_literals;

// 0 stands for the direct reader; anything else is a block size.
constexpr int64_t kDirect = 0;
constexpr int64_t kReaders[] = {kDirect, 1,   7,
                                64,      200, BlockFieldIo::kDefaultBlock};

std::unique_ptr<FieldIo> MakeIo(File& file, int64_t reader) {
  if (reader == kDirect) return std::make_unique<DirectFieldIo>(file);
  return std::make_unique<BlockFieldIo>(file, reader);
}

// A file holding `data` on the in-memory system, open for reading and
// writing, and `reader` on it.
struct ReaderOn {
  ReaderOn(const std::string& data, int64_t reader) {
    system.AddFile("F", data);
    file = system.Open("F", OpenMode::kReadWrite);
    io = MakeIo(*file, reader);
  }
  FakeSystem system;
  std::unique_ptr<File> file;
  std::unique_ptr<FieldIo> io;
};

std::string ReadBytes(FieldIo& io, int64_t offset, size_t n) {
  std::string out(n, 'x');  // anything not delivered must come back as NUL
  io.Read(offset, std::span<char>(out.data(), out.size()));
  return out;
}

TEST(FieldIo, EndOfFileFlagAndWritesFollowTheFileSize) {
  enum Op { kRead, kWrite };
  const struct {
    Op op;
    int64_t offset;
    std::string bytes;  // read: what comes back; write: what is written
    bool at_end;
  } steps[] = {
      {kRead, 0, "0123456789", false},
      {kRead, 5, "56789\0\0\0\0\0"s, true},  // short read sets the flag
      {kRead, 0, "0123", false},             // a full read clears it
      {kRead, 10, "\0"s, true},              // at the end
      {kWrite, 2, "ab", false},              // a write clears it
      {kRead, 0, "01ab", false},             // and is seen at once
      {kRead, 20, "\0\0\0"s, true},          // past the end
      {kWrite, 3, "", false},                // even an empty write clears it
      {kRead, 8, "89", false},
      {kWrite, 12, "XY", false},  // grows the file, gap of NULs
      {kRead, 8, "89\0\0XY"s, false},
      {kRead, 13, "Y\0"s, true},
      {kWrite, 9, "Z", false},  // inside the grown part
      {kRead, 0, "01ab45678Z\0\0XY"s, false},
  };
  for (int64_t reader : kReaders) {
    SCOPED_TRACE("reader " + std::to_string(reader));
    ReaderOn on("0123456789", reader);
    FakeSystem& system = on.system;
    std::unique_ptr<FieldIo>& io = on.io;
    EXPECT_FALSE(io->AtEnd());
    for (size_t i = 0; i < std::size(steps); ++i) {
      const auto& s = steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      if (s.op == kRead) {
        EXPECT_EQ(ReadBytes(*io, s.offset, s.bytes.size()), s.bytes);
      } else {
        io->Write(s.offset, s.bytes);
      }
      EXPECT_EQ(io->AtEnd(), s.at_end);
    }
    EXPECT_EQ(system.files["F"].data, "01ab45678Z\0\0XY"s);
    // The empty write never reached the file.
    EXPECT_EQ(system.writes.size(), 3u);
  }
}

TEST(FieldIo, EmptyFileIsNotAtEndUntilRead) {
  for (int64_t reader : kReaders) {
    FakeSystem system;
    system.AddFile("F", "");
    std::unique_ptr<File> file = system.Open("F", OpenMode::kReadWrite);
    std::unique_ptr<FieldIo> io = MakeIo(*file, reader);
    EXPECT_FALSE(io->AtEnd()) << reader;
    EXPECT_EQ(ReadBytes(*io, 0, 36), std::string(36, '\0')) << reader;
    EXPECT_TRUE(io->AtEnd()) << reader;
  }
}

TEST(FieldIo, FailedReadsAndWritesThrow) {
  for (int64_t reader : kReaders) {
    SCOPED_TRACE("reader " + std::to_string(reader));
    FakeSystem system;
    system.AddFile("F", std::string(100, '.'));
    std::unique_ptr<File> file = system.Open("F", OpenMode::kReadWrite);
    std::unique_ptr<FieldIo> io = MakeIo(*file, reader);
    system.FailAt(static_cast<int64_t>(system.log.size()) + 1);
    std::string buf(36, '\0');
    EXPECT_THROW(io->Read(0, std::span<char>(buf.data(), buf.size())),
                 FileFailure);

    std::unique_ptr<File> read_only = system.Open("F", OpenMode::kReadOnly);
    std::unique_ptr<FieldIo> ro = MakeIo(*read_only, reader);
    EXPECT_EQ(ReadBytes(*ro, 0, 36), std::string(36, '.'));
    EXPECT_THROW(ro->Write(72, std::string(20, '\0')), FileFailure);
    EXPECT_EQ(system.files["F"].data, std::string(100, '.'));
  }
}

TEST(FieldIo, ReadFreshTakesTheFilesBytesNowAndLeavesWhatIsHeld) {
  for (int64_t reader : kReaders) {
    SCOPED_TRACE("reader " + std::to_string(reader));
    ReaderOn on("0123456789", reader);
    FakeSystem& system = on.system;
    std::unique_ptr<FieldIo>& io = on.io;
    EXPECT_EQ(ReadBytes(*io, 0, 4), "0123");
    const std::string held(io->HeldFrom(0).begin(), io->HeldFrom(0).end());
    // Another program rewrites the file after the reader took its bytes.
    system.files["F"].data = "abcdefghij";
    const auto fresh = [&io](int64_t offset, size_t n, bool whole) {
      std::string out(n, 'x');
      EXPECT_EQ(io->ReadFresh(offset, std::span<char>(out.data(), n)), whole);
      return out;
    };
    const size_t ops = system.log.size();
    EXPECT_EQ(fresh(2, 4, true), "cdef");
    EXPECT_EQ(system.log.size(), ops + 1);  // one read of the file
    EXPECT_EQ(fresh(8, 4, false), "ij\0\0"s);
    EXPECT_EQ(fresh(12, 2, false), "\0\0"s);
    // The end-of-file flag and the bytes held are as they were.
    EXPECT_FALSE(io->AtEnd());
    EXPECT_EQ(std::string(io->HeldFrom(0).begin(), io->HeldFrom(0).end()),
              held);
    EXPECT_EQ(ReadBytes(*io, 20, 1), "\0"s);
    EXPECT_EQ(fresh(0, 2, true), "ab");
    EXPECT_TRUE(io->AtEnd());
    system.FailAt(static_cast<int64_t>(system.log.size()) + 1);
    std::string out(4, 'x');
    EXPECT_THROW(io->ReadFresh(0, std::span<char>(out.data(), out.size())),
                 FileFailure);
  }
}

// Random reads and writes, checked against a plain string model of the file.
TEST(FieldIo, RandomReadsAndWritesAgreeWithAModel) {
  std::mt19937 rng(20260101);
  auto below = [&](int64_t n) {
    return std::uniform_int_distribution<int64_t>(0, n - 1)(rng);
  };
  for (int round = 0; round < 200; ++round) {
    std::string model(static_cast<size_t>(below(300)), '\0');
    for (char& c : model) c = static_cast<char>('a' + below(26));
    for (int64_t reader : kReaders) {
      SCOPED_TRACE("round " + std::to_string(round) + " reader " +
                   std::to_string(reader));
      std::mt19937 ops(static_cast<unsigned>(round));
      auto pick = [&](int64_t n) {
        return std::uniform_int_distribution<int64_t>(0, n - 1)(ops);
      };
      std::string expected = model;
      FakeSystem system;
      system.AddFile("F", model);
      std::unique_ptr<File> file = system.Open("F", OpenMode::kReadWrite);
      std::unique_ptr<FieldIo> io = MakeIo(*file, reader);
      bool at_end = false;
      for (int step = 0; step < 40; ++step) {
        const int64_t offset = pick(360);
        if (pick(3) == 0) {
          std::string data(static_cast<size_t>(pick(36)), '\0');
          for (char& c : data) c = static_cast<char>('A' + pick(26));
          io->Write(offset, data);
          if (!data.empty()) {
            if (expected.size() < offset + data.size()) {
              expected.resize(offset + data.size(), '\0');
            }
            expected.replace(static_cast<size_t>(offset), data.size(), data);
          }
          at_end = false;
        } else {
          const auto n = static_cast<size_t>(1 + pick(40));
          std::string want(n, '\0');
          const auto size = static_cast<int64_t>(expected.size());
          if (offset < size) {
            want.replace(0, std::min<size_t>(n, size - offset),
                         expected.substr(offset, n));
          }
          ASSERT_EQ(ReadBytes(*io, offset, n), want) << "step " << step;
          at_end = offset + static_cast<int64_t>(n) > size;
        }
        ASSERT_EQ(io->AtEnd(), at_end) << "step " << step;
      }
      EXPECT_EQ(system.files["F"].data, expected);
    }
  }
}

// --- Whole walks over generated user files ---

struct WalkResult {
  std::string output;
  ScanTally tally;
  std::string file;
};

WalkResult Walk(const std::string& data, std::string_view code,
                int64_t reader) {
  FakeSystem system;
  system.AddFile("USER.BBS", data);
  WalkResult result;
  {
    std::unique_ptr<File> file = system.Open("USER.BBS", OpenMode::kReadWrite);
    std::unique_ptr<FieldIo> io = MakeIo(*file, reader);
    ConsoleWriter out(system);
    WalkRecords(*FindOption(code), *io, out, result.tally);
    out.Flush();
  }
  result.output = system.output;
  result.file = system.files["USER.BBS"].data;
  return result;
}

// A small user file whose records are placed where the walk will look for
// them, so short size bytes make a record's fields fall inside the one before
// it; some files end part-way through a record.
std::string RandomUserFile(std::mt19937& rng) {
  auto below = [&](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng);
  };
  const std::string texts[] = {"JOHN DOE",
                               "JD",
                               "john doe",
                               "",
                               "\x14JOHN DOE",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                               "ABCDEFGHIJKLMNOPQRST",
                               std::string(21, 'A'),
                               std::string(36, 'N')};
  auto text = [&] { return texts[below(std::size(texts))]; };
  auto pad = [&] { return below(2) == 0 ? '\0' : 'p'; };
  std::string file;
  int64_t pos = 0;
  const int records = below(9);
  for (int r = 0; r < records; ++r) {
    const std::string name = text();
    const std::string alias = below(3) == 0 ? name : text();
    const int roll = below(20);
    const int size = roll == 0 ? 0 : roll < 9 ? roll : roll < 15 ? 9 : roll - 5;
    if (file.size() < static_cast<size_t>(pos + 162)) {
      file.resize(static_cast<size_t>(pos + 162), '.');
    }
    file.replace(pos, 36, BuildField(name, 36, pad()));
    file.replace(pos + 72, 21, BuildField(alias, 21, pad()));
    file[pos + 161] = static_cast<char>(size);
    pos += size * 20;
    if (file.size() < static_cast<size_t>(pos)) file.resize(pos, ',');
  }
  if (below(2) == 0 && !file.empty()) {
    const int cut = below(std::min<int>(200, file.size()) + 1);
    file.resize(file.size() - cut);
  }
  return file;
}

TEST(FieldIo, BlockReaderWalksLikeTheDirectReader) {
  std::mt19937 rng(4711);
  int walks_with_writes = 0;
  for (int n = 0; n < 400; ++n) {
    const std::string data = RandomUserFile(rng);
    for (const char* code : {"-L", "-LS", "-C", "-CS", "-LSC", "-SW"}) {
      const WalkResult direct = Walk(data, code, kDirect);
      if (direct.file != data) ++walks_with_writes;
      for (int64_t reader : kReaders) {
        if (reader == kDirect) continue;
        const WalkResult block = Walk(data, code, reader);
        SCOPED_TRACE("file " + std::to_string(n) + " " + code + " block " +
                     std::to_string(reader));
        ASSERT_EQ(block.output, direct.output);
        ASSERT_EQ(block.tally.found, direct.tally.found);
        ASSERT_EQ(block.tally.cleared, direct.tally.cleared);
        ASSERT_EQ(block.tally.swapped, direct.tally.swapped);
        ASSERT_EQ(block.tally.passes, direct.tally.passes);
        ASSERT_EQ(block.file, direct.file);
      }
    }
  }
  // The generated files must really exercise the writes.
  EXPECT_GT(walks_with_writes, 400);
}

TEST(FieldIo, OverlappingRecordsSeeEarlierSwaps) {
  // The second record starts 40 bytes into the first, so the end of its name
  // is the start of the first record's alias field, which the first swap
  // rewrites: before the swap those bytes hold a NUL, after it they do not.
  std::string data(400, '.');
  data.replace(0, 36, BuildField("FIRST NAME", 36));
  data.replace(72, 21, BuildField("FA", 21));
  data[161] = 2;
  data.replace(40 + 72, 21, BuildField("SA", 21));
  data[40 + 161] = 0;
  const std::string expected_output =
      "User: FIRST NAME" + std::string(25, ' ') + "Alias: FA" +
      std::string(18, ' ') + "swapped.\r\n" + "User: " + std::string(36, ' ') +
      "Alias: SA" + std::string(18, ' ') + "swapped.\r\n";
  for (int64_t reader : kReaders) {
    const WalkResult r = Walk(data, "-SW", reader);
    EXPECT_EQ(r.output, expected_output) << reader;
    EXPECT_EQ(r.tally.swapped, 2) << reader;
  }
}

}  // namespace
}  // namespace nicktool
