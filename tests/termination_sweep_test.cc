// SPDX-License-Identifier: MIT
// A hang-up or termination signal sent at every operation of a run in turn,
// under each option code, on the in-memory system: the record in progress
// is finished and no later one is touched, the listing names exactly the
// records written, no report follows, an interrupted backup leaves the
// earlier one as it was, and the run ends by the signal. Also the signal
// in the abort window, a read that waits until the signal comes, the
// system's copy stopped at the piece the signal came in, the editing lock
// held by another run, and the output once the signal came.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/run.h"
#include "guard/abort_window.h"
#include "scan/field_io.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr char kUserFile[] = "USER.BBS";
constexpr char kBackupFile[] = "USER.BAK";
constexpr char kEarlierBackup[] = "an earlier backup";

// The record the end of the walk's first block falls in (its usual block).
constexpr int kBoundaryRecord =
    static_cast<int>(BlockFieldIo::kDefaultBlock / 180);

// Records up to 44 past the one the walk's first block ends in, so the walk
// reads them in more than one block, and at least 1500. Many have an alias,
// one in three of those equal to its name: the first 1500 and those within
// 44 of that record; the others (where blocks are larger) have none, so
// that the edits, and the sweep's runs, do not grow with the block. With
// 256 KiB blocks, these are 1500 records, all with the pattern.
const std::string& UserFile() {
  static const std::string data = [] {
    constexpr int kPatterned = 1500;
    constexpr int kAround = 44;
    const UserFilePattern pattern = {
        .same_every = 7, .other_every = 7, .other_at = 3};
    std::vector<UserEntry> entries;
    for (int i = 0; i < std::max(kPatterned, kBoundaryRecord + kAround); ++i) {
      entries.push_back(PatternedUser(pattern, i));
      if (i >= kPatterned && std::abs(i - kBoundaryRecord) > kAround) {
        entries.back().alias.clear();
      }
    }
    return UserFileOf(entries);
  }();
  return data;
}

struct SignalRun {
  FakeSystem system;
  int exit_status = -1;

  // A signal at operation `signal_at`; and, when `fail_at` is given, a
  // failure of that operation.
  SignalRun(const std::string& code, int64_t signal_at, int64_t fail_at = 0) {
    system.command_line = std::string(kUserFile) + " " + code;
    system.stdin_redirected = false;
    system.AddFile(kUserFile, UserFile());
    system.AddFile(kBackupFile, kEarlierBackup);
    system.signal_at = signal_at;
    if (fail_at > 0) system.FailAt(fail_at);
    exit_status = RunProgram(system);
  }
};

// The record each write belongs to, by its offset (writes are at a record's
// name, offset 0, or its alias, offset 72).
int64_t RecordOf(const FakeSystem::WriteRecord& write) {
  return write.offset - (write.bytes.size() == 20 ? 72 : 0);
}

class TerminationSweep : public testing::TestWithParam<const char*> {};

TEST_P(TerminationSweep, EverySignalPointFinishesTheRecordInProgress) {
  const std::string code = GetParam();
  const SignalRun clean(code, 0);
  ASSERT_FALSE(clean.system.ended_by_termination);
  const std::vector<Op>& log = clean.system.log;
  // The number of the copy's last data operation: a signal up to there
  // stops the copy, a later one lets it finish.
  const int64_t copy_data_done =
      LastStepOf(log, OpKind::kWrite, ".nicktool-USER.BAK.tmp");
  // The number of the copy's very last operation.
  const int64_t copy_done = LastStepOf(log, OpKind::kDirSync);

  for (int64_t k = 1; k <= static_cast<int64_t>(log.size()); ++k) {
    SCOPED_TRACE("signal at " + std::to_string(k) + ": " + log[k - 1].Text());
    const SignalRun run(code, k);
    const FakeSystem& s = run.system;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(s.ended_by_termination);
    EXPECT_FALSE(s.key_mode_at_finish);
    EXPECT_EQ(s.open_handles, 0);
    // What was printed is the clean run's output up to a line's end, with
    // no closing lines and no message.
    EXPECT_TRUE(clean.system.output.starts_with(s.output)) << s.output.size();
    EXPECT_TRUE(s.output.size() >= 2 &&
                s.output.compare(s.output.size() - 2, 2, "\r\n") == 0);
    EXPECT_EQ(s.output.find("Found "), std::string::npos);
    EXPECT_EQ(s.output.find("ERROR"), std::string::npos);

    // The writes are the clean run's first ones, whole records only, and
    // those after the signal belong to the one record then in progress.
    ASSERT_LE(s.writes.size(), clean.system.writes.size());
    std::set<int64_t> records, after_signal;
    size_t write_number = 0;
    for (size_t i = 0; i < s.log.size(); ++i) {
      if (!Matches(s.log[i], OpKind::kWrite, kUserFile)) continue;
      const FakeSystem::WriteRecord& w = s.writes[write_number];
      EXPECT_EQ(w.offset, clean.system.writes[write_number].offset);
      EXPECT_EQ(w.bytes, clean.system.writes[write_number].bytes);
      records.insert(RecordOf(w));
      if (static_cast<int64_t>(i) + 1 > k) after_signal.insert(RecordOf(w));
      ++write_number;
    }
    EXPECT_LE(after_signal.size(), 1u);
    const size_t per_record = code == "-SW" ? 2 : 1;
    EXPECT_EQ(s.writes.size(), records.size() * per_record);
    // The listing names exactly the records written.
    std::vector<std::string> written_names;
    for (int64_t offset : records) {
      written_names.push_back(
          UserFile().substr(static_cast<size_t>(offset), 36).c_str());
    }
    EXPECT_EQ(EditedNames(s.output), written_names);

    // A signal during the copy leaves the earlier backup and the user file
    // as they were; after it, the backup is whole.
    const std::string& backup = s.files.at(kBackupFile).data;
    if (k <= copy_data_done) {
      EXPECT_TRUE(backup == kEarlierBackup);
      EXPECT_TRUE(s.writes.empty());
      EXPECT_FALSE(Walked(s.log, kUserFile));
    } else {
      EXPECT_TRUE(backup == clean.system.files.at(kBackupFile).data);
      // A signal while the finished copy is put in its place ends the run
      // right after the backup, before the walk reads the user file.
      if (k <= copy_done) {
        EXPECT_FALSE(Walked(s.log, kUserFile));
      }
    }
    EXPECT_EQ(s.files.size(), 2u);  // nothing else made
  }
}

INSTANTIATE_TEST_SUITE_P(AllWorkingCodes, TerminationSweep,
                         testing::Values("-L", "-LS", "-C", "-CS", "-LSC",
                                         "-SW"),
                         OptionCodeName());

TEST(TerminationTest, ASignalAndAFailedWriteStillLeaveTheRecordWhole) {
  // The signal comes just before a write of a record that then fails: the
  // record's old bytes are put back, the trap's message is the last line,
  // and the run ends by the signal.
  for (const char* code : {"-SW", "-CS"}) {
    SCOPED_TRACE(code);
    const SignalRun clean(code, 0);
    int swept = 0;
    for (size_t i = 0; i < clean.system.log.size() && swept < 40; ++i) {
      if (!Matches(clean.system.log[i], OpKind::kWrite, kUserFile)) continue;
      ++swept;
      const auto at = static_cast<int64_t>(i) + 1;
      SCOPED_TRACE(clean.system.log[i].Text());
      const SignalRun run(code, at - 1, at);
      const FakeSystem& s = run.system;
      EXPECT_TRUE(s.ended_by_termination);
      // After the record's columns, so the fit rule may break the message.
      EXPECT_TRUE(s.output.ends_with(kNotFoundAfterPath));
      EXPECT_NE(s.output.rfind("ERROR: File "), std::string::npos);
      const std::string& after = s.files.at(kUserFile).data;
      for (size_t r = 0; r < after.size(); r += 180) {
        const std::string record = after.substr(r, 180);
        EXPECT_TRUE(record == UserFile().substr(r, 180) ||
                    record ==
                        clean.system.files.at(kUserFile).data.substr(r, 180))
            << "record at " << r;
      }
    }
    EXPECT_GT(swept, 0);
  }
}

TEST(TerminationTest, AReadThatWaitsEndsByTheSignal) {
  // A read that waits for bytes (a /proc, network or FUSE file) until the
  // signal comes: the walk's second block, or the copy's read of the user
  // file. The run ends by the signal as between two records: no message,
  // no report, the edits before it whole and synced, every file closed.
  const struct {
    const char* code;
    bool copy;  // the waiting read: the copy's first, else the walk's second
  } kCases[] = {{"-L", false}, {"-SW", false}, {"-CS", false}, {"-CS", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.code) + (c.copy ? " copy" : " walk"));
    const SignalRun clean(c.code, 0);
    const int64_t at = c.copy ? CopyReadStep(clean.system.log, kUserFile)
                              : WalkReadStep(clean.system.log, kUserFile, 2);
    ASSERT_GT(at, 0);
    FakeSystem system;
    system.command_line = std::string(kUserFile) + " " + c.code;
    system.stdin_redirected = false;
    system.AddFile(kUserFile, UserFile());
    system.AddFile(kBackupFile, kEarlierBackup);
    system.WaitAt(at);
    system.signal_at_ns = 5'000'000'000;
    EXPECT_EQ(RunProgram(system), 0);
    EXPECT_TRUE(system.ended_by_termination);
    EXPECT_EQ(system.now_ns, system.signal_at_ns);
    EXPECT_EQ(system.open_handles, 0);
    EXPECT_TRUE(clean.system.output.starts_with(system.output));
    EXPECT_TRUE(system.output.ends_with("\r\n"));
    EXPECT_EQ(system.output.find("ERROR"), std::string::npos);
    EXPECT_EQ(system.output.find("Illegal"), std::string::npos);
    EXPECT_EQ(system.output.find("Found "), std::string::npos);
    // The writes made before the wait are the clean run's first ones, and
    // reach the disk.
    ASSERT_LE(system.writes.size(), clean.system.writes.size());
    for (size_t i = 0; i < system.writes.size(); ++i) {
      EXPECT_EQ(system.writes[i].offset, clean.system.writes[i].offset);
    }
    if (!c.copy && std::string(c.code) != "-L") {
      EXPECT_FALSE(system.writes.empty());
      EXPECT_GT(StepOf(system.log, OpKind::kSync, kUserFile),
                system.writes.back().step);
    } else {
      EXPECT_TRUE(system.writes.empty());
    }
    if (c.copy) {
      EXPECT_EQ(system.files.at(kBackupFile).data, kEarlierBackup);
      EXPECT_FALSE(Walked(system.log, kUserFile));
    }
    EXPECT_EQ(system.files.size(), 2u);
  }
}

TEST(TerminationTest, TheSystemsCopyStopsAtThePieceTheSignalCameIn) {
  // The system copies at most 4 KiB per call here, so the copy of the user
  // file takes dozens of calls; a signal during the second ends it there.
  const auto stage = [](FakeSystem& system, int64_t signal_at) {
    system.command_line = std::string(kUserFile) + " -CS";
    system.AddFile(kUserFile, UserFile());
    system.AddFile(kBackupFile, kEarlierBackup);
    system.copy_offered = true;
    system.copy_piece_limit = 4096;
    system.signal_at = signal_at;
  };
  FakeSystem clean;
  stage(clean, 0);
  RunProgram(clean);
  ASSERT_EQ(clean.files.at(kBackupFile).data, UserFile());
  ASSERT_GT(CountOf(clean.log, OpKind::kCopyRange), 20);
  const int64_t second = StepOf(clean.log, OpKind::kCopyRange, "", 2);
  FakeSystem system;
  stage(system, second);
  RunProgram(system);
  EXPECT_TRUE(system.ended_by_termination);
  EXPECT_LE(CountOf(system.log, OpKind::kCopyRange), 2);
  EXPECT_EQ(system.files.at(kBackupFile).data, kEarlierBackup);
  EXPECT_TRUE(system.writes.empty());
  EXPECT_FALSE(Walked(system.log, kUserFile));
  EXPECT_EQ(system.files.size(), 2u);
}

TEST(TerminationTest, TheSystemsCopyIsAskedAtMostSixteenMiBAtATime) {
  // A user file of more than 16 MiB, which this system would copy whole in
  // one call: each call asks for 16 MiB at most, so a signal that comes
  // during the first ends the copy there, with the rest never copied.
  const std::string big =
      PatternedUserFile({.count = 100000, .other_every = 7});
  constexpr int64_t kPiece = int64_t{16} << 20;
  ASSERT_GT(static_cast<int64_t>(big.size()), kPiece);
  const auto stage = [&big](FakeSystem& system, int64_t signal_at) {
    system.command_line = std::string(kUserFile) + " -CS";
    system.AddFile(kUserFile, big);
    system.AddFile(kBackupFile, kEarlierBackup);
    system.copy_offered = true;
    system.signal_at = signal_at;
  };
  FakeSystem clean;
  stage(clean, 0);
  RunProgram(clean);
  ASSERT_TRUE(clean.files.at(kBackupFile).data == big);
  for (const Op& op : clean.log) {
    if (op.kind == OpKind::kCopyRange) {
      EXPECT_LE(op.length, kPiece);
    }
  }
  FakeSystem system;
  stage(system, StepOf(clean.log, OpKind::kCopyRange));
  RunProgram(system);
  EXPECT_TRUE(system.ended_by_termination);
  EXPECT_EQ(CountOf(system.log, OpKind::kCopyRange), 1);
  EXPECT_EQ(system.files.at(kBackupFile).data, kEarlierBackup);
  EXPECT_TRUE(system.writes.empty());
  EXPECT_EQ(system.files.size(), 2u);
}

TEST(TerminationTest, SignalInTheAbortWindowEndsWithTheFileUntouched) {
  FakeSystem system;
  system.command_line = "USER.BBS -C";
  system.stdin_redirected = false;
  system.AddFile(kUserFile, UserFile());
  system.signal_at_ns = kAbortWindowNs / 2;
  EXPECT_EQ(RunProgram(system), 0);
  EXPECT_TRUE(system.ended_by_termination);
  EXPECT_FALSE(system.key_mode_at_finish);
  EXPECT_EQ(AfterBanner(system.output), kClearAllWarning);
  EXPECT_LT(system.now_ns, kAbortWindowNs);
  EXPECT_TRUE(system.writes.empty());
  EXPECT_EQ(system.files.at(kBackupFile).data, UserFile());
  EXPECT_FALSE(Walked(system.log, kUserFile));
}

TEST(EditLockTest, AnotherRunsLockStopsEveryWritingOption) {
  const struct {
    const char* code;
    bool locks;
  } kCases[] = {{"-C", true},  {"-CS", true}, {"-LSC", true},
                {"-SW", true}, {"-L", false}, {"-LS", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    FakeSystem system;
    system.command_line = std::string("C:\\BBS\\USER.BBS ") + c.code;
    system.AddFile("C:/BBS/USER.BBS", UserFile());
    system.Refuse(OpKind::kLock);
    EXPECT_EQ(RunProgram(system), 0);
    if (!c.locks) {
      EXPECT_NE(system.output.find("Found "), std::string::npos);
      EXPECT_EQ(CountOf(system.log, OpKind::kLock), 0);
      continue;
    }
    EXPECT_EQ(AfterBanner(system.output),
              "ERROR: File C:\\BBS\\USER.BBS is being changed by another "
              "run.\r\n\r\n");
    // Found and opened, then the lock refused: nothing copied or read.
    ASSERT_FALSE(system.log.empty());
    EXPECT_EQ(system.log.back().kind, OpKind::kLock);
    EXPECT_EQ(system.log.back().name, "C:/BBS/USER.BBS");
    EXPECT_EQ(system.files.size(), 1u);
    EXPECT_FALSE(Walked(system.log, "C:/BBS/USER.BBS"));
    EXPECT_EQ(system.open_handles, 0);
  }
}

TEST(EditLockTest, InUseMessageFollowsTheFitRule) {
  // 12 + 60 + 33 columns: the last item does not fit after the path on an
  // 80-column line and starts the next one.
  const std::string path = std::string(56, 'U') + ".BBS";
  FakeSystem system;
  system.command_line = path + " -SW";
  system.AddFile(path, UserFile());
  system.Refuse(OpKind::kLock);
  RunProgram(system);
  EXPECT_EQ(AfterBanner(system.output), "ERROR: File " + path +
                                            "\r\n is being changed by another "
                                            "run.\r\n\r\n");
}

TEST(EndingOutputTest, OnceTheSignalCameOnlyWhatTheReaderTakesAtOnceGoesOut) {
  // A clearing run listing many pieces, and a reader that takes only `room`
  // bytes at once after the signal came.
  const auto run = [](int64_t signal_at, std::optional<size_t> room) {
    FakeSystem system;
    system.command_line = std::string(kUserFile) + " -CS";
    system.AddFile(kUserFile,
                   PatternedUserFile({.count = 5000, .same_every = 1}));
    system.signal_at = signal_at;
    system.room_at_once = room;
    RunProgram(system);
    EXPECT_EQ(system.ended_by_termination, signal_at > 0);
    return std::pair(system.writes, system.output_pieces);
  };
  // The signal comes with a write of the user file well into the walk: the
  // record in progress is finished, and its line still waits in the buffer.
  const std::vector<FakeSystem::WriteRecord> writes =
      run(0, std::nullopt).first;
  ASSERT_GT(writes.size(), 2000u);
  const int64_t signal_at = writes[2000].step;
  // With room for everything, what goes out after the signal is the last
  // piece; with less, only its start, and nothing after.
  const std::vector<size_t> whole = run(signal_at, std::nullopt).second;
  ASSERT_GE(whole.size(), 2u);
  ASSERT_GT(whole.back(), 100u);
  for (const size_t room : {size_t{0}, size_t{100}}) {
    SCOPED_TRACE(room);
    std::vector<size_t> expected(whole.begin(), whole.end() - 1);
    if (room > 0) expected.push_back(room);
    EXPECT_EQ(run(signal_at, room).second, expected);
  }
}

}  // namespace
}  // namespace nicktool
