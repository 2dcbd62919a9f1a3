// SPDX-License-Identifier: MIT
// A record changed by the board while the run waits, on the in-memory
// system: a reader that stalls the output, or a stop and resume of the
// process, between the read of a record's block and its turn. The record is
// decided, listed and written from its bytes as they are after the wait, and
// the output waits only between two records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/user_record.h"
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

}  // namespace
}  // namespace nicktool
