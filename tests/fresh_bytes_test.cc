// SPDX-License-Identifier: MIT
// A record changed by the board while the run goes on, on the in-memory
// system: while a reader stalls the output, or the process is stopped and
// resumed, between the read of a record's block and its turn; and with no
// wait at all, at any operation before the record's own read right before
// its line. The record is decided, listed and written from its bytes as
// they are then, the output waits only between two records, and a record
// whose size byte changed ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/user_record.h"
#include "scan/field_io.h"
#include "support/fake_log.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/record_builder.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr char kUserFile[] = "USER.BBS";
constexpr size_t kRecord = 180;
// Enough records that the listing fills the output buffer several times.
constexpr int kRecords = 3000;

// Every record has an alias: its own name for "-CS" to clear, another one
// for "-SW" to swap in.
std::string UserFileFor(const std::string& code) {
  return code == "-CS"
             ? PatternedUserFile({.count = kRecords, .same_every = 1})
             : PatternedUserFile({.count = kRecords, .other_every = 1});
}

// The board gives record `index` of the stored user file a new alias.
void BoardSetsAlias(FakeSystem& system, size_t index,
                    const std::string& alias) {
  std::string& data = system.files.at(kUserFile).data;
  data.replace(index * kRecord + kAliasOffset, kAliasWidth,
               BuildField(alias, kAliasWidth));
}

// The record after the last one the run has written: the next one it will
// list and write, held in the block it read before.
size_t NextRecord(const FakeSystem& system) {
  return static_cast<size_t>(system.writes.back().offset) / kRecord + 1;
}

struct Outcome {
  FakeSystem system;
  std::string record;  // the changed record after the run
  size_t changed = 0;  // its index
};

// Runs `code` with the board changing one record to the alias "BOARD NEW"
// during the wait `stage` sets up.
void RunWithBoard(const std::string& code, Outcome& out,
                  const std::function<void(Outcome&)>& stage) {
  FakeSystem& system = out.system;
  system.command_line = std::string(kUserFile) + " " + code;
  system.AddFile(kUserFile, UserFileFor(code));
  stage(out);
  EXPECT_EQ(RunProgram(system), 0);
  out.record =
      system.files.at(kUserFile).data.substr(out.changed * kRecord, kRecord);
}

TEST(FreshBytesTest, AnAliasChangedWhileTheOutputStallsIsTheOneUsed) {
  for (const char* code : {"-SW", "-CS"}) {
    SCOPED_TRACE(code);
    Outcome out;
    // Whatever the output holds when each piece goes out: it ends a line,
    // and every record written so far was written whole.
    std::vector<size_t> writes_at_piece;
    RunWithBoard(code, out, [&](Outcome& o) {
      for (size_t piece = 0; piece < 64; ++piece) {
        o.system.at_output_piece[piece] = [&o,
                                           &writes_at_piece](FakeSystem& s) {
          writes_at_piece.push_back(s.writes.size());
          // The first stall inside the walk with the next record in the
          // block the run holds: the board edits that record, which the
          // run holds but has not reached.
          if (o.changed == 0 && !s.writes.empty() &&
              InLastRead(s.log, kUserFile, NextRecord(s) * kRecord, kRecord)) {
            o.changed = NextRecord(s);
            BoardSetsAlias(s, o.changed, "BOARD NEW");
          }
        };
      }
    });
    const FakeSystem& s = out.system;
    ASSERT_GT(out.changed, 0u);
    const std::string before =
        UserFileFor(code).substr(out.changed * kRecord, kRecord);
    if (std::string(code) == "-SW") {
      // Swapped from the board's alias: it became the name.
      EXPECT_EQ(out.record.substr(0, kNameWriteWidth),
                BuildField("BOARD NEW", kNameWriteWidth));
      EXPECT_EQ(out.record.substr(kAliasOffset, kAliasWriteWidth),
                before.substr(kNameOffset, kAliasWriteWidth));
      EXPECT_NE(s.output.find("Alias: BOARD NEW"), std::string::npos);
    } else {
      // No longer the record's name: not cleared, not listed.
      EXPECT_EQ(out.record.substr(kAliasOffset, kAliasWidth),
                BuildField("BOARD NEW", kAliasWidth));
      EXPECT_EQ(s.output.find("BOARD NEW"), std::string::npos);
    }
    // Every other record as the clean run leaves it.
    FakeSystem clean;
    clean.command_line = s.command_line;
    clean.AddFile(kUserFile, UserFileFor(code));
    RunProgram(clean);
    const std::string& want = clean.files.at(kUserFile).data;
    const std::string& got = s.files.at(kUserFile).data;
    ASSERT_EQ(got.size(), want.size());
    for (size_t at = 0; at < got.size(); at += kRecord) {
      if (at / kRecord == out.changed) continue;
      EXPECT_TRUE(got.compare(at, kRecord, want, at, kRecord) == 0) << at;
    }
    // The output went out in several pieces, each ending a line, none in
    // the middle of a record's writes.
    ASSERT_GT(s.output_pieces.size(), 2u);
    size_t end = 0;
    for (size_t i = 0; i < s.output_pieces.size(); ++i) {
      end += s.output_pieces[i];
      EXPECT_EQ(s.output.compare(end - 2, 2, "\r\n"), 0) << "piece " << i;
      if (std::string(code) == "-SW" && i < writes_at_piece.size()) {
        EXPECT_EQ(writes_at_piece[i] % 2, 0u) << "piece " << i;
      }
    }
  }
}

TEST(FreshBytesTest, AnAliasChangedWhileTheRunIsStoppedIsTheOneUsed) {
  // The process is stopped (and continued) as the 100th record is written,
  // and the board edits a later one meanwhile; the output is first flushed
  // hundreds of records later, so only the stop tells.
  Outcome out;
  RunWithBoard("-SW", out, [](Outcome& o) {
    FakeSystem probe;
    probe.command_line = std::string(kUserFile) + " -SW";
    probe.AddFile(kUserFile, UserFileFor("-SW"));
    RunProgram(probe);
    const int64_t step = probe.writes[200].step;
    o.changed = 110;
    o.system.at_step[step] = [](FakeSystem& s) {
      BoardSetsAlias(s, 110, "BOARD NEW");
      s.stops.push_back({s.now_ns, 1'000'000});
    };
  });
  EXPECT_EQ(out.record.substr(0, kNameWriteWidth),
            BuildField("BOARD NEW", kNameWriteWidth));
  EXPECT_TRUE(out.system.stops.empty());
}

// --- No wait: the board writes at any operation before a record's read ---

// The record the end of the walk's first block falls in (its usual block).
constexpr int kBoundaryRecord =
    static_cast<int>(BlockFieldIo::kDefaultBlock / kRecord);

// Just over one of the walk's blocks of records, five of them with an
// alias: SYSOP's and ALICE COOPER's equal to their names, MARY SMITH's
// starting with byte 20 (none to the listings), ALICE COOPER's in the
// record the first block ends in (read field by field, with 256 KiB blocks
// its name from the first block and its alias from the second) and EVE
// BLACK's in the second block. With `cleared`, the aliases a clearing run
// empties are empty, as --restore finds them.
std::string SweepFile(bool cleared = false) {
  std::map<int, UserEntry> records = {
      {0, {"SYSOP", "SYSOP"}},
      {1, {"JOHN DOE", "JD"}},
      {2, {"MARY SMITH", "\x14OLD"}},
      {kBoundaryRecord, {"ALICE COOPER", "ALICE COOPER"}},
      {kBoundaryRecord + 2, {"EVE BLACK", "EVE"}}};
  if (cleared) {
    for (auto& [index, entry] : records) {
      if (entry.alias[0] != kNoAliasMark) entry.alias.clear();
    }
  }
  return PatternedUserFile({.count = kBoundaryRecord + 3, .replaced = records});
}

// Every writing option; --restore puts back the aliases of SweepFile() in
// SweepFile(true). (The listings write nothing, and list each record from
// the bytes the walk read.)
constexpr const char* kSweptTails[] = {"-C", "-CS", "-LSC", "-SW",
                                       "--restore USER.BAK"};

// What a run of the sweep left.
struct SweepOutcome {
  std::string output;
  std::string user_file;
  std::vector<Op> log;
  std::vector<FakeSystem::WriteRecord> writes;
};

// Runs `tail` on the sweep's file (and its copy, for --restore) with a
// terminal keyboard that gives no key, so "-C" runs its window out; `stage`
// changes anything else first.
SweepOutcome SweepRun(const std::string& tail,
                      const std::function<void(FakeSystem&)>& stage = {}) {
  FakeSystem system;
  system.command_line = std::string(kUserFile) + " " + tail;
  system.stdin_redirected = false;
  const bool restores = tail.starts_with("--restore");
  system.AddFile(kUserFile, SweepFile(restores));
  if (restores) system.AddFile("USER.BAK", SweepFile());
  if (stage) stage(system);
  EXPECT_EQ(RunProgram(system), 0);
  EXPECT_EQ(system.open_handles, 0);
  return {system.output, system.files.at(kUserFile).data, system.log,
          system.writes};
}

// The records whose heads the walk read again on their own, by index.
std::vector<size_t> RecordsReadAgain(const std::vector<Op>& log) {
  std::vector<size_t> records;
  for (size_t index = 0; index < static_cast<size_t>(kBoundaryRecord) + 3;
       ++index) {
    if (HeadReadStep(log, kUserFile, index * kRecord) > 0) {
      records.push_back(index);
    }
  }
  return records;
}

TEST(FreshBytesTest, ABoardWriteAtAnyOperationBeforeARecordsReadIsTheOneUsed) {
  // For each record the run lists or writes, and each operation up to the
  // read of that record's head right before its line: the board gives the
  // record a new alias as that operation is made. The run must list and
  // write exactly what it would had the board written before the run.
  for (const std::string tail : kSweptTails) {
    SCOPED_TRACE(tail);
    const SweepOutcome clean = SweepRun(tail);
    const std::vector<size_t> read_again = RecordsReadAgain(clean.log);
    // Those are the records listed: at least the one read field by field
    // and, but under the options that ask for aliases equal to their names,
    // the one in the second block.
    EXPECT_EQ(NamesListedAs(clean.output, {""}).size(), read_again.size());
    EXPECT_NE(std::find(read_again.begin(), read_again.end(),
                        static_cast<size_t>(kBoundaryRecord)),
              read_again.end());
    if (tail != "-CS") {
      EXPECT_EQ(read_again.back(), static_cast<size_t>(kBoundaryRecord) + 2);
    }
    for (const size_t changed : read_again) {
      SCOPED_TRACE("record " + std::to_string(changed));
      const auto board = [changed](FakeSystem& s) {
        BoardSetsAlias(s, changed, "BOARD NEW");
      };
      const SweepOutcome before_run = SweepRun(tail, board);
      const int64_t read =
          HeadReadStep(clean.log, kUserFile, changed * kRecord);
      for (int64_t k = 1; k <= read; ++k) {
        const SweepOutcome run = SweepRun(
            tail, [&board, k](FakeSystem& s) { s.at_step[k] = board; });
        EXPECT_EQ(run.output, before_run.output) << "board at " << k;
        EXPECT_TRUE(run.user_file == before_run.user_file) << "board at " << k;
      }
    }
  }
}

TEST(FreshBytesTest, ASizeByteChangedBeforeARecordsReadEndsTheRun) {
  // The board changes the size byte of the second record the run reads on
  // its own (under -CS the one read field by field, else one held in the
  // first block) just before that read: nothing is listed or written
  // from it on, and the not-found message ends the run.
  for (const std::string tail : kSweptTails) {
    SCOPED_TRACE(tail);
    const SweepOutcome clean = SweepRun(tail);
    const std::vector<size_t> read_again = RecordsReadAgain(clean.log);
    ASSERT_GE(read_again.size(), 2u);
    const size_t changed = read_again[1];
    const int64_t read = HeadReadStep(clean.log, kUserFile, changed * kRecord);
    const SweepOutcome run = SweepRun(tail, [&](FakeSystem& s) {
      s.at_step[read] = [changed](FakeSystem& f) {
        f.files.at(kUserFile).data[changed * kRecord + kSizeOffset] = 10;
      };
    });
    std::string want = SweepFile(tail.starts_with("--restore"));
    want[changed * kRecord + kSizeOffset] = 10;
    std::vector<FakeSystem::WriteRecord> writes_before;
    for (const auto& w : clean.writes) {
      if (w.step >= read) break;
      want.replace(w.offset, w.bytes.size(), w.bytes);
      writes_before.push_back(w);
    }
    EXPECT_TRUE(run.user_file == want);
    EXPECT_EQ(run.writes.size(), writes_before.size());
    const std::string name =
        SweepFile().substr(changed * kRecord, kNameWidth).c_str();
    const size_t line = clean.output.find("User: " + name);
    ASSERT_NE(line, std::string::npos);
    EXPECT_EQ(run.output,
              clean.output.substr(0, line) + NotFoundMessage(kUserFile));
  }
}

}  // namespace
}  // namespace nicktool
