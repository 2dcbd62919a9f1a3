// SPDX-License-Identifier: MIT
// The real binary on real files: the exit status --exit-status gives and
// the lines --explain writes to standard error, with the system's own error
// texts, for each way a run ends; standard output and the files the same
// without the two options.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "support/child_process.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

constexpr int64_t kRecord = 180;

struct Case {
  const char* what;
  std::vector<std::string> args;  // after the two leading options
  // Sets the board directory up (the sample is USER.BBS there already).
  std::function<void(const TempDir&)> stage;
  RunOptions options;
  int status;
  std::string explained;  // standard error
  // Another run holds the user file's lock meanwhile.
  bool held = false;
};

// A run of `c` in a fresh board directory, with `leading` first: its result
// and the files it left.
struct Ran {
  RunResult result;
  std::string user_file, backup;
};
Ran RunCase(const Case& c, std::vector<std::string> leading) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  if (c.stage) c.stage(dir);
  RunOptions options = c.options;
  options.cwd = dir.path();
  leading.insert(leading.end(), c.args.begin(), c.args.end());
  const int held = c.held ? open(dir.Join("USER.BBS").c_str(), O_RDONLY) : -1;
  if (c.held) {
    EXPECT_EQ(flock(held, LOCK_EX), 0);
  }
  Ran ran{RunProgramBinary(NicktoolBinary(), leading, options),
          ReadFileBytes(dir.Join("USER.BBS")), ""};
  if (FileExists(dir.Join("USER.BAK"))) {
    ran.backup = ReadFileBytes(dir.Join("USER.BAK"));
  }
  if (held >= 0) close(held);
  return ran;
}

void ExpectOutcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran plain = RunCase(c, {});
    const Ran told = RunCase(c, {"--exit-status", "--explain"});
    EXPECT_EQ(plain.result.exit_status, 0);
    EXPECT_EQ(plain.result.err, "");
    EXPECT_EQ(told.result.exit_status, c.status);
    EXPECT_EQ(told.result.err, c.explained);
    EXPECT_EQ(told.result.out, plain.result.out);
    EXPECT_EQ(told.user_file, plain.user_file);
    EXPECT_EQ(told.backup, plain.backup);
  }
}

// A file-size limit the backup's copy of the sample passes and the
// clearing's write (MARY ROE's alias, at byte 252) does not.
constexpr int64_t kBelowTheClear = kRecord + kAliasOffset - 2;
// One the clearing's write stays below and the backup's copy passes.
constexpr int64_t kAboveTheClear = 2 * kRecord;

TEST(RunOutcomeE2eTest, EachEndHasItsStatusAndTheSystemsText) {
  ExpectOutcomes({
      {"a listing", {"USER.BBS", "-L"}, {}, {}, 0, ""},
      {"the help", {"--help"}, {}, {}, 0, ""},
      {"-C called off at the end of its input",
       {"USER.BBS", "-C"},
       {},
       {.stdin_null = true},
       1,
       "nicktool: USER.BBS: clearing called off in the abort window\n"},
      {"--restore with no path",
       {"USER.BBS", "--restore"},
       {},
       {},
       2,
       "nicktool: --restore wants the copy's path\n"},
      {"another run holding the file",
       {"USER.BBS", "-CS"},
       {},
       {},
       3,
       "nicktool: USER.BBS: another run is editing it\n",
       /*held=*/true},
      {"a missing file",
       {"NOPE.BBS", "-L"},
       {},
       {},
       4,
       "nicktool: NOPE.BBS: open: No such file or directory\n"},
      {"a directory others may change",
       {"DROP/USER.BBS", "-CS"},
       [](const TempDir& dir) {
         ASSERT_EQ(mkdir(dir.Join("DROP").c_str(), 0777), 0);
         ASSERT_EQ(chmod(dir.Join("DROP").c_str(), 0777), 0);
         WriteFileBytes(dir.Join("DROP/USER.BBS"), SampleUserFile());
       },
       {},
       4,
       "nicktool: DROP/USER.BBS: not used: others may change DROP\n"},
      {"a path too short for a backup name",
       {"X", "-CS"},
       {},
       {},
       5,
       "nicktool: X: no backup name can be made from it\n"},
      {"a clearing past the file-size limit",
       {"USER.BBS", "-CS"},
       {},
       {.file_size_limit = kBelowTheClear},
       6,
       "nicktool: USER.BAK: backup not made: File too large\n"
       "nicktool: USER.BBS: write at byte 252: File too large\n"},
      {"a clearing with no room for its backup",
       {"USER.BBS", "-CS"},
       {},
       {.file_size_limit = kAboveTheClear},
       7,
       "nicktool: USER.BAK: backup not made: File too large\n"},
      {"a size byte of 0",
       {"USER.BBS", "-L"},
       [](const TempDir& dir) {
         std::string data = SampleUserFile();
         data[kRecord + kSizeOffset] = 0;
         WriteFileBytes(dir.Join("USER.BBS"), data);
       },
       {},
       0,
       "nicktool: USER.BBS: the walk stopped at record 2 (byte 180): its "
       "size byte is 0; 198 bytes after its size byte were not read\n"},
  });
}

TEST(RunOutcomeE2eTest, ARunEndedByASignalEndsByItAndSaysNothingMore) {
  for (int signo : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signo);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
    ChildProcess child(NicktoolBinary(),
                       {"--exit-status", "--explain", "USER.BBS", "-C"},
                       {.cwd = dir.path()});
    ASSERT_TRUE(child.WaitForOutput("seconds to press any key"));
    child.Signal(signo);
    const RunResult result = child.Finish();
    EXPECT_EQ(result.signal, signo);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
  }
}

}  // namespace
}  // namespace nicktool
