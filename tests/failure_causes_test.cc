// SPDX-License-Identifier: MIT
// The cause of a failure kept for the run, on the in-memory system: each
// step that fails for a call to the system (the walk to the user file, the
// scan, the backup, the restore) hands up that call's error, with the path
// as the run knows it, the byte where there is one and the error number the
// system gave; a failure the program finds itself hands up none. What the
// run prints is not changed by it (the sweeps show that).
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "console/console_rules.h"
#include "console/console_writer.h"
#include "core/command_path.h"
#include "core/option.h"
#include "core/user_record.h"
#include "files/user_file.h"
#include "guard/backup.h"
#include "scan/restore.h"
#include "scan/run_scan.h"
#include "support/fake_system.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kRecord = 180;

// What a step is expected to hand up: nothing, or an error of these.
struct Cause {
  IoOp op;
  int64_t code;
  std::string path;
  int64_t offset = -1;
  IoFault fault = IoFault::kFailed;
};

void ExpectCause(const std::optional<IoError>& failure,
                 const std::optional<Cause>& cause) {
  ASSERT_EQ(failure.has_value(), cause.has_value());
  if (!cause) return;
  EXPECT_EQ(failure->op, cause->op) << IoOpName(failure->op);
  EXPECT_EQ(failure->fault, cause->fault);
  EXPECT_EQ(failure->code, cause->code);
  EXPECT_EQ(failure->path, cause->path);
  EXPECT_EQ(failure->offset, cause->offset);
}

// The board's user file in BBS, the sample's three records (MARY ROE's
// alias, record 1, is her name), with an older backup beside it.
void StageBoard(FakeSystem& system) {
  system.files["BBS"] = FakeSystem::DirectoryOf();
  system.AddFile("BBS/USER.BBS", SampleUserFile());
  system.AddFile("BBS/USER.BAK", "older backup");
}

// A run of `code` on the user file typed as BBS/user.bbs.
Invocation InvocationOf(const char* code) {
  return Invocation{MakeCommandPath("BBS/user.bbs", 1), *FindOption(code)};
}

TEST(FailureCausesTest, TheWalkHandsUpTheCallThatFoundNothing) {
  const struct {
    const char* what;
    const char* typed;
    std::function<void(FakeSystem&)> stage;
    std::optional<Cause> cause;
  } kCases[] = {
      {"a directory on the way that cannot be opened", "BBS/USER.BBS",
       [](FakeSystem& s) {
         s.When(OpKind::kEntry, Answer::kFailed, "BBS", EACCES);
       },
       Cause{IoOp::kOpen, EACCES, "BBS/USER.BBS"}},
      {"no such file",
       "BBS/NOSUCH.BBS",
       {},
       Cause{IoOp::kOpen, ENOENT, "BBS/NOSUCH.BBS"}},
      {"a file whose reopen fails", "BBS/USER.BBS",
       [](FakeSystem& s) { s.When(OpKind::kAsFile, Answer::kFailed); },
       Cause{IoOp::kOpen, EIO, "BBS/USER.BBS"}},
      {"a directory whose access list cannot be read", "BBS/USER.BBS",
       [](FakeSystem& s) {
         s.When(OpKind::kReadAcl, Answer::kFailed, "BBS", EOPNOTSUPP);
       },
       Cause{IoOp::kReadAccessList, EOPNOTSUPP, "BBS/USER.BBS"}},
      // Found nothing by the walk's own look: no call failed.
      {"a directory at the end",
       "BBS",
       {},
       Cause{IoOp::kOpen, 0, "BBS", -1, IoFault::kWrongKind}},
      {"a name a shared directory does not list", "TMP/NOPE.BBS",
       [](FakeSystem& s) {
         s.files["TMP"] = FakeSystem::OwnedDirectory(0, 0, 01777);
       },
       Cause{IoOp::kLookUp, 0, "TMP/NOPE.BBS", -1, IoFault::kNoSuchName}},
      // Found nothing by the walk's own rules.
      {"a path ending in a separator", "BBS/", {}, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    StageBoard(system);
    if (c.stage) c.stage(system);
    const FindResult found =
        FindUserFile(system, MakeCommandPath(c.typed), FileUse::kEditing);
    EXPECT_FALSE(found.file);
    ExpectCause(found.failure, c.cause);
  }
}

TEST(FailureCausesTest, TheScanHandsUpTheFailedCallWithItsByte) {
  const struct {
    const char* what;
    const char* code;
    std::function<void(FakeSystem&)> stage;
    std::optional<Cause> cause;
  } kCases[] = {
      {"a clearing write on a full disk", "-CS",
       [](FakeSystem& s) {
         s.When(OpKind::kWrite, Answer::kFailed, "BBS/USER.BBS", ENOSPC);
       },
       Cause{IoOp::kWrite, ENOSPC, "BBS/user.bbs", kRecord + kAliasOffset}},
      {"a write cut short", "-CS",
       [](FakeSystem& s) {
         s.When(OpKind::kWrite, Answer::kShort, "BBS/USER.BBS");
       },
       Cause{IoOp::kWrite, EIO, "BBS/user.bbs",
             kRecord + kAliasOffset + kAliasWriteWidth / 2}},
      {"a listing's read", "-L",
       [](FakeSystem& s) {
         s.When(OpKind::kRead, Answer::kFailed, "BBS/USER.BBS");
       },
       Cause{IoOp::kRead, EIO, "BBS/user.bbs", 0}},
      {"the sync after the edits", "-CS",
       [](FakeSystem& s) {
         s.When(OpKind::kSync, Answer::kFailed, "BBS/USER.BBS", EIO);
       },
       Cause{IoOp::kSync, EIO, "BBS/user.bbs"}},
      // The file replaced under the run: found by the scan itself.
      {"the name no longer the file's", "-CS",
       [](FakeSystem& s) { s.ReplaceFile("BBS/USER.BBS", SampleUserFile()); },
       std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    StageBoard(system);
    const Invocation invocation = InvocationOf(c.code);
    FindResult found =
        FindUserFile(system, invocation.user_file, FileUse::kEditing);
    ASSERT_TRUE(found.file);
    if (c.stage) c.stage(system);
    ConsoleWriter out(system);
    const ScanOutcome<ScanTally> scan =
        RunScan(system, system, out, invocation, &*found.file);
    out.Flush();
    EXPECT_FALSE(scan.tally);
    ExpectCause(scan.failure, c.cause);
    // The one message the run prints for any of them.
    EXPECT_NE(system.output.find("not found.  Type 'NICKTOOL ?' for help."),
              std::string::npos)
        << system.output;
  }
}

TEST(FailureCausesTest, AReadEndedByASignalHandsUpNoFailure) {
  FakeSystem system;
  StageBoard(system);
  const Invocation invocation = InvocationOf("-L");
  FindResult found =
      FindUserFile(system, invocation.user_file, FileUse::kReading);
  ASSERT_TRUE(found.file);
  system.When(OpKind::kRead, Answer::kWaits, "BBS/USER.BBS");
  system.signal_at_ns = 0;
  ConsoleWriter out(system);
  const ScanOutcome<ScanTally> scan =
      RunScan(system, system, out, invocation, &*found.file);
  EXPECT_FALSE(scan.tally);
  EXPECT_FALSE(scan.failure);
}

TEST(FailureCausesTest, TheBackupHandsUpWhyNoCopyWasMade) {
  const struct {
    const char* what;
    std::function<void(FakeSystem&)> stage;
    bool go_on;
    std::optional<Cause> cause;
  } kCases[] = {
      {"made", {}, true, std::nullopt},
      {"the copy's write on a full disk",
       [](FakeSystem& s) {
         s.When(OpKind::kWrite, Answer::kFailed, "BBS/.nicktool-", ENOSPC);
       },
       true, Cause{IoOp::kWrite, ENOSPC, "BBS/USER.BAK", 0}},
      {"the copy not made at all",
       [](FakeSystem& s) { s.When(OpKind::kCreate, Answer::kFailed, "", EIO); },
       true, Cause{IoOp::kCreate, EIO, "BBS/USER.BAK"}},
      {"no room for the copy in the older backup",
       [](FakeSystem& s) {
         s.Refuse(OpKind::kCreate);
         s.reservation = Reservation::kRefused;
       },
       true, Cause{IoOp::kReserve, ENOSPC, "BBS/USER.BAK"}},
      {"the rename not made durable",
       [](FakeSystem& s) {
         s.When(OpKind::kDirSync, Answer::kFailed);
         s.When(OpKind::kSyncFs, Answer::kFailed, "", EROFS);
       },
       false, Cause{IoOp::kSyncFileSystem, EROFS, "BBS/USER.BAK"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    StageBoard(system);
    system.stdin_redirected = true;
    const Invocation invocation = InvocationOf("-CS");
    FindResult found =
        FindUserFile(system, invocation.user_file, FileUse::kEditing);
    ASSERT_TRUE(found.file);
    if (c.stage) c.stage(system);
    ConsoleWriter out(system);
    const BackupResult made =
        MakeBackup(system, KeyWait{system, system, system}, out, invocation,
                   &*found.file, TemporaryNameState::kFree);
    EXPECT_EQ(made.go_on, c.go_on);
    ExpectCause(made.failure, c.cause);
  }
}

TEST(FailureCausesTest, TheRestoreHandsUpTheCopysFailureOnItsPath) {
  FakeSystem system;
  StageBoard(system);
  system.files["BBS/USER.BAK"].data = SampleUserFile();
  const Invocation invocation{MakeCommandPath("BBS/user.bbs", 1),
                              kRestoreOption, MakeCommandPath("BBS/user.bak")};
  FindResult found =
      FindUserFile(system, invocation.user_file, FileUse::kEditing);
  ASSERT_TRUE(found.file);
  system.When(OpKind::kAsFile, Answer::kFailed, "BBS/USER.BAK", EACCES);
  ConsoleWriter out(system);
  const ScanOutcome<RestoreTally> restore =
      RunRestore(system, system, system, out, invocation, &*found.file);
  out.Flush();
  EXPECT_FALSE(restore.tally);
  ExpectCause(restore.failure, Cause{IoOp::kOpen, EACCES, "BBS/user.bak"});
  EXPECT_NE(system.output.find("ERROR: File BBS/USER.BAK not found."),
            std::string::npos);
}

}  // namespace
}  // namespace nicktool
