// SPDX-License-Identifier: MIT
// Whole-program tests on the in-memory system of what a run says about its
// own end: the exit status --exit-status gives, the lines --explain writes
// to standard error, and that standard output and the files are the same
// with and without either option.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/user_record.h"
#include "platform/io_result.h"
#include "support/fake_system.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kRecord = 180;  // the sample's records' length
constexpr int64_t kSecond = 1'000'000'000;

struct Case {
  const char* what;
  const char* command;  // after the two leading options
  std::function<void(FakeSystem&)> stage;
  int status;
  std::vector<std::string> explained;  // standard error's lines
};

// The sample user file as USER.BBS; a terminal on both standard streams
// where `keys` asks for it, so that the abort window reads keys.
std::unique_ptr<FakeSystem> Board(const Case& c, const std::string& command) {
  auto system = std::make_unique<FakeSystem>();
  system->files["USER.BBS"].data = SampleUserFile();
  system->command_line = command;
  if (c.stage) c.stage(*system);
  return system;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + std::string(NativeLineEnd());
  }
  return text;
}

// Runs each case with both options and without them: the status and the
// lines with them, 0 and nothing on standard error without, and the same
// standard output and files either way.
void ExpectOutcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<FakeSystem> plain = Board(c, c.command);
    EXPECT_EQ(RunProgram(*plain), 0);
    EXPECT_EQ(plain->error_output, "");
    const std::unique_ptr<FakeSystem> told =
        Board(c, std::string("--exit-status --explain ") + c.command);
    EXPECT_EQ(RunProgram(*told), c.status);
    EXPECT_EQ(told->error_output, Lines(c.explained));
    EXPECT_EQ(told->output, plain->output);
    ASSERT_EQ(told->files.size(), plain->files.size());
    for (const auto& [name, file] : plain->files) {
      EXPECT_EQ(told->files[name].data, file.data) << name;
    }
  }
}

// The system's text for the error number `code` the fake answers with (the
// platform's own texts are the error-text tests' to check).
std::string Text(int code) { return SystemErrorText(IoError{.code = code}); }

// A key at `at_ns` on a terminal.
std::function<void(FakeSystem&)> KeyAt(int64_t at_ns) {
  return [at_ns](FakeSystem& s) {
    s.stdin_redirected = false;
    s.keys.push_back({at_ns, KeyPoll::kKey});
  };
}

TEST(RunOutcomeTest, RunsThatDidWhatWasAsked) {
  ExpectOutcomes({
      {"a listing", "USER.BBS -L", {}, 0, {}},
      {"a clearing with its backup", "USER.BBS -CS", {}, 0, {}},
      {"a swap", "USER.BBS -SW", {}, 0, {}},
      {"the usage text", "?", {}, 0, {}},
      {"the help", "--help", {}, 0, {}},
      {"the version", "--version", {}, 0, {}},
      {"--duplicates", "USER.BBS --duplicates", {}, 0, {}},
      {"--check on a whole file", "USER.BBS --check", {}, 0, {}},
      {"the abort window run out",
       "USER.BBS -C",
       [](FakeSystem& s) { s.stdin_redirected = false; },
       0,
       {}},
  });
}

TEST(RunOutcomeTest, EachEndHasItsStatusAndItsLine) {
  ExpectOutcomes({
      {"-C called off by a key",
       "USER.BBS -C",
       KeyAt(3 * kSecond),
       1,
       {"nicktool: USER.BBS: clearing called off in the abort window"}},
      {"an option not understood", "USER.BBS -X", {}, 2, {}},
      {"an option not implemented", "USER.BBS -LD", {}, 2, {}},
      {"the joke", "USER.BBS -LSD", {}, 2, {}},
      {"--check finding bytes past the last record",
       "USER.BBS --check",
       [](FakeSystem& s) { s.files["USER.BBS"].data += "x"; },
       8,
       {}},
      {"--check of a missing file",
       "NOPE.BBS --check",
       {},
       4,
       {"nicktool: NOPE.BBS: open: " + Text(ENOENT)}},
      {"--restore with no path",
       "USER.BBS --restore",
       {},
       2,
       {"nicktool: --restore wants the copy's path"}},
      {"another run editing the file",
       "USER.BBS -CS",
       [](FakeSystem& s) { s.Refuse(OpKind::kLock, "USER.BBS"); },
       3,
       {"nicktool: USER.BBS: another run is editing it"}},
      {"a missing file",
       "NOPE.BBS -L",
       {},
       4,
       {"nicktool: NOPE.BBS: open: " + Text(ENOENT)}},
      {"a directory",
       ". -L",
       {},
       4,
       {"nicktool: .: open: not the kind of file asked for"}},
      {"a file a rule refused",
       "DROP/USER.BBS -CS",
       [](FakeSystem& s) {
         s.files["DROP"] = FakeSystem::OwnedDirectory(0, 0, 0777);
         s.files["DROP/USER.BBS"] = s.files["USER.BBS"];
       },
       4,
       {"nicktool: DROP/USER.BBS: not used: others may change DROP"}},
      {"a listing's failed read",
       "USER.BBS -L",
       [](FakeSystem& s) {
         s.When(OpKind::kRead, Answer::kFailed, "USER.BBS");
       },
       4,
       {"nicktool: USER.BBS: read at byte 0: " + Text(EIO)}},
      {"a path too short for a backup name",
       "X -CS",
       {},
       5,
       {"nicktool: X: no backup name can be made from it"}},
      {"a clearing's failed write",
       "USER.BBS -CS",
       [](FakeSystem& s) {
         s.When(OpKind::kWrite, Answer::kFailed, "USER.BBS", ENOSPC);
       },
       6,
       {"nicktool: USER.BBS: write at byte " +
        std::to_string(kRecord + kAliasOffset) + ": " + Text(ENOSPC)}},
      {"a clearing with no backup",
       "USER.BBS -CS",
       [](FakeSystem& s) {
         s.When(OpKind::kCreate, Answer::kFailed, "", ENOSPC);
       },
       7,
       {"nicktool: USER.BAK: backup not made: " + Text(ENOSPC)}},
  });
}

// The sample with MARY ROE's record (the second) changed by `change` right
// before the clearing reads it again to edit it.
std::function<void(FakeSystem&)> ChangedBeforeItsEdit(
    std::function<void(std::string&)> change) {
  return [change](FakeSystem& s) {
    FakeSystem probe;
    probe.files = s.files;
    probe.command_line = "USER.BBS -CS";
    RunProgram(probe);
    for (const Op& op : probe.log) {
      if (op.kind == OpKind::kRead && op.name == "USER.BBS" &&
          op.offset == kRecord && op.length == kRecordHead) {
        s.at_step[op.step] = [change](FakeSystem& f) {
          change(f.files["USER.BBS"].data);
        };
      }
    }
  };
}

TEST(RunOutcomeTest, WhatTheWalkAndTheBackupMetIsSaid) {
  ExpectOutcomes({
      {"a size byte of 0 inside the file",
       "USER.BBS -L",
       [](FakeSystem& s) {
         s.files["USER.BBS"].data[kRecord + kSizeOffset] = 0;
       },
       0,
       {"nicktool: USER.BBS: the walk stopped at record 2 (byte 180): its "
        "size byte is 0; 198 bytes after its size byte were not read"}},
      {"a record changed before its edit",
       "USER.BBS -CS",
       ChangedBeforeItsEdit(
           [](std::string& data) { data[kRecord + kSizeOffset] = 2; }),
       4,
       {"nicktool: USER.BBS: the record at byte 180 changed during the run"}},
      {"another run making the backup",
       "USER.BBS -CS",
       [](FakeSystem& s) { s.Refuse(OpKind::kLock, ".nicktool-USER.BAK.tmp"); },
       3,
       {"nicktool: USER.BAK: another run is making it"}},
      {"the backup's new name not made durable",
       "USER.BBS -CS",
       [](FakeSystem& s) {
         s.Refuse(OpKind::kDirSync);
         s.Refuse(OpKind::kSyncFs);
       },
       5,
       {"nicktool: USER.BAK: backup not made: " + Text(EACCES)}},
      {"a copy others may write",
       "USER.BBS --restore COPY.BBS",
       [](FakeSystem& s) {
         s.files["COPY.BBS"] = FakeSystem::OwnedFile(
             FakeSystem::kUser, FakeSystem::kGroup, 0666, SampleUserFile());
       },
       4,
       {"nicktool: COPY.BBS: not used: others may write it"}},
      {"a directory whose access list cannot be read",
       "BBS/USER.BBS -CS",
       [](FakeSystem& s) {
         s.files["BBS/USER.BBS"] = s.files["USER.BBS"];
         s.When(OpKind::kReadAcl, Answer::kFailed, "BBS", EOPNOTSUPP);
       },
       4,
       {"nicktool: BBS/USER.BBS: not used: who may change BBS cannot be "
        "told: " +
        Text(EOPNOTSUPP)}},
  });
}

TEST(RunOutcomeTest, TheLinesComeBeforeTheReportsWaitForAKey) {
  FakeSystem s;
  s.stdin_redirected = false;
  s.stdout_redirected = false;
  s.keys.push_back({5 * kSecond, KeyPoll::kKey});
  s.command_line = "--explain --exit-status X -CS";
  // What standard error held as each piece of the output went out.
  std::vector<std::string> error_at_piece;
  for (size_t piece = 0; piece < 16; ++piece) {
    s.at_output_piece[piece] = [&error_at_piece](FakeSystem& f) {
      error_at_piece.push_back(f.error_output);
    };
  }
  EXPECT_EQ(RunProgram(s), 5);
  const size_t prompt = s.output.find("Hit any key to return to system");
  ASSERT_NE(prompt, std::string::npos);
  // The prompt went out in a piece of its own, once the line was written.
  size_t taken = 0;
  for (size_t piece = 0; piece < s.output_pieces.size(); ++piece) {
    if (prompt < taken + s.output_pieces[piece]) {
      EXPECT_EQ(error_at_piece.at(piece),
                "nicktool: X: no backup name can be made from it" +
                    std::string(NativeLineEnd()));
      break;
    }
    taken += s.output_pieces[piece];
  }
}

TEST(RunOutcomeTest, ARunEndedByASignalEndsByItAndSaysNothingMore) {
  for (const char* command : {"USER.BBS -C", "USER.BBS -CS", "NOPE.BBS -L"}) {
    SCOPED_TRACE(command);
    FakeSystem s;
    s.files["USER.BBS"].data = SampleUserFile();
    s.stdin_redirected = false;
    s.signal_at = 2;
    s.command_line = std::string("--exit-status --explain ") + command;
    RunProgram(s);
    EXPECT_TRUE(s.ended_by_termination);
    EXPECT_EQ(s.error_output, "");
  }
}

}  // namespace
}  // namespace nicktool
