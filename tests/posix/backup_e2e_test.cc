// SPDX-License-Identifier: MIT
// The real binary on real files: the backup's name, content and permission
// bits, the codes that make none, the path-length refusals, a failed copy,
// and the clear-all window with redirected standard input.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

unsigned Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

bool IsIllegalFunctionCallReport(const std::string& text) {
  static const std::regex kReport(
      RunFailureReportPattern("Illegal function call"));
  return std::regex_match(text, kReport);
}

class BackupE2eTest : public ::testing::Test {
 protected:
  RunResult Run(const std::vector<std::string>& args, RunOptions options = {}) {
    options.cwd = dir_.path();
    RunResult result = RunProgramBinary(NicktoolBinary(), args, options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    return result;
  }

  TempDir dir_;
};

TEST_F(BackupE2eTest, ClearingCodesLeaveAnExactCopyWithTheSameMode) {
  const struct {
    const char* code;
    unsigned mode;
  } kCases[] = {{"-CS", 0600}, {"-LSC", 0640}, {"-CS", 0644}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.code << " " << std::oct << c.mode);
    TempDir dir;
    const std::string user = dir.Join("USER.BBS");
    WriteFileBytes(user, SampleUserFile());
    chmod(user.c_str(), c.mode);
    RunProgramBinary(NicktoolBinary(), {"USER.BBS", c.code},
                     {.cwd = dir.path()});
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), SampleUserFile());
    EXPECT_EQ(Mode(dir.Join("USER.BAK")), c.mode);
    // The copy was made before the clearing, which did change the file.
    EXPECT_NE(ReadFileBytes(user), SampleUserFile());
    // Nothing else is left behind, no temporary file either.
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"USER.BAK", "USER.BBS"}));
  }
}

TEST_F(BackupE2eTest, OtherCodesMakeNoBackup) {
  for (const char* code : {"-SW", "-L", "-LS"}) {
    SCOPED_TRACE(code);
    WriteFileBytes(dir_.Join("USER.BBS"), SampleUserFile());
    const RunResult result = Run({"USER.BBS", code});
    EXPECT_EQ(DirectoryEntries(dir_.path()),
              (std::set<std::string>{"USER.BBS"}));
    EXPECT_EQ(result.out.find("WARNING"), std::string::npos);
  }
}

TEST_F(BackupE2eTest, BackupNameDropsTheLastFourCharacters) {
  const struct {
    const char* typed;
    const char* user_file;
    const char* backup;
  } kCases[] = {
      {"SUB/USERS", "SUB/USERS", "SUB/U.BAK"},
      {"SUB\\USERS", "SUB/USERS", "SUB/U.BAK"},
      {"ABCD", "ABCD", ".BAK"},
      // The file is found ignoring case, and the backup is named after the
      // name as found.
      {"sub/users.bbs", "sub/Users.bbs", "sub/Users.BAK"},
      {"SUB/USERS.BBS", "sub/users.bbs", "sub/users.BAK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    // Only the user file's own directory exists: with both SUB and sub
    // present, the exact name SUB would be taken.
    const std::string user_file = c.user_file;
    const size_t slash = user_file.find('/');
    if (slash != std::string::npos) {
      mkdir(dir.Join(user_file.substr(0, slash)).c_str(), 0755);
    }
    WriteFileBytes(dir.Join(c.user_file), SampleUserFile());
    RunProgramBinary(NicktoolBinary(), {c.typed, "-CS"}, {.cwd = dir.path()});
    EXPECT_EQ(ReadFileBytes(dir.Join(c.backup)), SampleUserFile());
  }
}

TEST_F(BackupE2eTest, PathLengthRefusalsLeaveTheFileUntouched) {
  const struct {
    std::string name;
    bool refused;
  } kCases[] = {
      {"U.B", true},
      {std::string(53, 'U') + ".BBS", true},   // 57 characters
      {std::string(52, 'U') + ".BBS", false},  // 56 characters
      // The blanks of a path given as one argument count too.
      {std::string(26, 'U') + " " + std::string(26, 'U') + ".BBS", true},
      {std::string(25, 'U') + " " + std::string(26, 'U') + ".BBS", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir.Join(c.name), SampleUserFile());
    const RunResult result = RunProgramBinary(NicktoolBinary(), {c.name, "-CS"},
                                              {.cwd = dir.path()});
    EXPECT_EQ(result.exit_status, 0);
    if (c.refused) {
      EXPECT_TRUE(IsIllegalFunctionCallReport(AfterBanner(result.out)))
          << result.out;
      EXPECT_EQ(ReadFileBytes(dir.Join(c.name)), SampleUserFile());
      EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{c.name}));
    } else {
      EXPECT_NE(result.out.find("cleared 1 aliases."), std::string::npos)
          << result.out;
      const std::string backup = c.name.substr(0, c.name.size() - 4) + ".BAK";
      EXPECT_EQ(ReadFileBytes(dir.Join(backup)), SampleUserFile());
    }
  }
}

TEST_F(BackupE2eTest, ExistingBackupIsReplaced) {
  const struct {
    const char* user_file;
    const char* existing_backup;
  } kCases[] = {
      {"USER.BBS", "USER.BAK"},
      // The backup whose name differs only in case is the one replaced.
      {"USER.BBS", "user.bak"},
      {"user.bbs", "User.Bak"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.existing_backup);
    TempDir dir;
    WriteFileBytes(dir.Join(c.user_file), SampleUserFile());
    WriteFileBytes(dir.Join(c.existing_backup),
                   "an older, longer backup " + std::string(1000, 'x'));
    RunProgramBinary(NicktoolBinary(), {"USER.BBS", "-CS"},
                     {.cwd = dir.path()});
    EXPECT_EQ(ReadFileBytes(dir.Join(c.existing_backup)), SampleUserFile());
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{c.user_file, c.existing_backup}));
  }
}

TEST_F(BackupE2eTest, FailedCopyIsSilentAndKeepsTheEarlierBackup) {
  // The user file may be written but its directory may not, so no new
  // backup can be made there. The suite runs as root in CI, and root may
  // write anywhere, so the program then runs as the unprivileged "nobody"
  // (65534), from a copy that user can reach (NicktoolCommand makes it).
  const std::string locked = dir_.Join("LOCKED");
  mkdir(locked.c_str(), 0755);
  WriteFileBytes(locked + "/USER.BBS", SampleUserFile());
  chmod((locked + "/USER.BBS").c_str(), 0666);
  WriteFileBytes(locked + "/USER.BAK", "earlier backup");
  chmod(locked.c_str(), 0555);
  RunOptions options;
  if (geteuid() == 0) options.uid = options.gid = 65534;

  const RunResult result = Run({"LOCKED/USER.BBS", "-CS"}, options);
  chmod(locked.c_str(), 0755);

  EXPECT_EQ(AfterBanner(result.out),
            "User: MARY ROE                           Alias: MARY ROE       "
            "     cleared.\r\n"
            "\r\n"
            "Found 1 aliases out of a total of 3 users and cleared 1 "
            "aliases.\r\n");
  EXPECT_EQ(ReadFileBytes(locked + "/USER.BAK"), "earlier backup");
  EXPECT_EQ(DirectoryEntries(locked),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST_F(BackupE2eTest, MissingUserFileIsReportedAfterTheSilentCopy) {
  const RunResult result = Run({"USER.BBS", "-CS"});
  EXPECT_EQ(AfterBanner(result.out), NotFoundMessage("USER.BBS"));
  EXPECT_TRUE(DirectoryEntries(dir_.path()).empty());
}

TEST_F(BackupE2eTest, RedirectedInputEndsTheWindowAtOnce) {
  const struct {
    const char* what;
    std::string stdin_data;  // empty: a pipe closed with nothing in it
  } kCases[] = {
      {"a byte", "x"},
      {"a NUL byte", std::string(1, '\0')},
      {"end of input", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS", "-C"},
                         {.cwd = dir.path(), .stdin_data = c.stdin_data});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(AfterBanner(result.out), kClearAllWarning);
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), SampleUserFile());
  }
}

TEST_F(BackupE2eTest, BreakSignalsNeverStopTheRun) {
  // Standard input is a pipe, so no keys are read one by one and the
  // terminal would send these signals for Ctrl-C and Ctrl-\. They are sent
  // once the output shows the run is there: in the window the pipe stays
  // open with no byte in it, so the window runs out and everything is
  // cleared; in a scan the listing is far more than a pipe holds, so the
  // run is stopped in the middle of it when they arrive.
  const std::string many = PatternedUserFile({.count = 20'000,
                                              .other_every = 1,
                                              .other_prefix = "X",
                                              .other_numbered = false});
  const struct {
    const char* what;
    std::string data;
    const char* code;
    std::vector<int> signals;
    std::string_view shown_first;  // the signals come after this output
    std::string ends_with;
  } kCases[] = {
      {"SIGINT and SIGQUIT in the window",
       SampleUserFile(),
       "-C",
       {SIGINT, SIGQUIT},
       kClearAllWarning,
       "\r\nFound 2 aliases out of a total of 3 users and cleared 2 "
       "aliases.\r\n"},
      {"SIGINT in a scan",
       many,
       "-L",
       {SIGINT},
       "User: ",
       "\r\nFound 20000 aliases out of a total of 20000 users.\r\n"},
      {"SIGQUIT in a scan",
       many,
       "-L",
       {SIGQUIT},
       "User: ",
       "\r\nFound 20000 aliases out of a total of 20000 users.\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_.Join("USER.BBS"), c.data);
    ChildProcess child(NicktoolBinary(), {"USER.BBS", c.code},
                       {.cwd = dir_.path()});
    ASSERT_TRUE(child.WaitForOutput(c.shown_first)) << child.output();
    ASSERT_TRUE(child.Running());
    for (int signo : c.signals) child.Signal(signo);
    const RunResult result = child.Finish();
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.ends_with(c.ends_with)) << result.out.substr(
        result.out.size() - std::min<size_t>(result.out.size(), 200));
  }
}

}  // namespace
}  // namespace nicktool
