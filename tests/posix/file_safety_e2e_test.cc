// SPDX-License-Identifier: MIT
// The real binary on real files, among the things that run or lie around
// it: closed standard streams, a second editing run, backup names that are
// links, an unwritable directory, names that differ only in case, and a
// user file cut short while a run is under way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/child_process.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// `count` records, one in two with an alias, one in four with its name as
// alias.
std::string UserFile(int count) {
  return PatternedUserFile(
      {.count = count, .same_every = 4, .other_every = 4, .other_at = 1});
}

struct stat LinkStat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(ClosedStreamsTest, NoFileTakesTheirPlace) {
  const std::string users = UserFile(10'000);
  // What a run with every stream open leaves.
  TempDir open_dir;
  WriteFileBytes(open_dir.Join("USER.BBS"), users);
  RunProgramBinary(NicktoolBinary(), {"USER.BBS", "-CS"},
                   {.cwd = open_dir.path()});
  const std::string cleared = ReadFileBytes(open_dir.Join("USER.BBS"));
  ASSERT_NE(cleared, users);

  const struct {
    const char* code;
    bool close_stdin;
    bool expect_cleared;  // else the file is as it was
  } kCases[] = {
      {"-L", true, false},
      {"-CS", true, true},
      {"-SW", true, false},  // checked below against its own clean run
      // Closed input reads as its end, which ends the abort window.
      {"-C", true, false},
      {"-C", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message()
                 << c.code << " stdin " << (c.close_stdin ? "closed" : "open"));
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), users);
    ChildProcess child(NicktoolBinary(), {"USER.BBS", c.code},
                       {.cwd = dir.path(),
                        .close_stdin = c.close_stdin,
                        .close_stdout = true});
    if (!c.close_stdin) child.CloseInput();
    const RunResult result = child.Finish();
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    const std::string after = ReadFileBytes(dir.Join("USER.BBS"));
    if (std::string(c.code) == "-SW") {
      TempDir reference;
      WriteFileBytes(reference.Join("USER.BBS"), users);
      RunProgramBinary(NicktoolBinary(), {"USER.BBS", "-SW"},
                       {.cwd = reference.path()});
      EXPECT_TRUE(after == ReadFileBytes(reference.Join("USER.BBS")));
    } else {
      EXPECT_TRUE(after == (c.expect_cleared ? cleared : users));
    }
    if (std::string(c.code) == "-CS" || std::string(c.code) == "-C") {
      EXPECT_TRUE(ReadFileBytes(dir.Join("USER.BAK")) == users);
    }
  }
}

TEST(EditLockE2eTest, SecondRunWhileTheFirstWaitsInItsWindowChangesNothing) {
  TempDir dir;
  const std::string users = UserFile(100);
  WriteFileBytes(dir.Join("USER.BBS"), users);
  ChildProcess first(NicktoolBinary(), {"USER.BBS", "-C"}, {.cwd = dir.path()});
  ASSERT_TRUE(first.WaitForOutput(kClearAllWarning));
  const struct stat backup_before = LinkStat(dir.Join("USER.BAK"));

  for (const char* code : {"-CS", "-SW", "-C"}) {
    SCOPED_TRACE(code);
    const RunResult second = RunProgramBinary(
        NicktoolBinary(), {"USER.BBS", code}, {.cwd = dir.path()});
    EXPECT_EQ(second.exit_status, 0);
    EXPECT_EQ(AfterBanner(second.out),
              "ERROR: File USER.BBS is being changed by another run.\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), users);
    const struct stat backup_after = LinkStat(dir.Join("USER.BAK"));
    EXPECT_EQ(backup_after.st_ino, backup_before.st_ino);
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"USER.BAK", "USER.BBS"}));
  }
  // A listing takes no lock.
  const RunResult listing = RunProgramBinary(
      NicktoolBinary(), {"USER.BBS", "-L"}, {.cwd = dir.path()});
  EXPECT_NE(listing.out.find("Found 50 aliases"), std::string::npos)
      << listing.out;

  first.WriteInput("x");
  EXPECT_EQ(first.Finish().exit_status, 0);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), users);
}

TEST(BackupLinksTest, ABackupNameThatIsALinkGetsARealCopy) {
  const std::string users = UserFile(8);
  for (bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    TempDir dir;
    const std::string user = dir.Join("USER.BBS");
    const std::string backup = dir.Join("USER.BAK");
    WriteFileBytes(user, users);
    ASSERT_EQ(symbolic ? symlink("USER.BBS", backup.c_str())
                       : link(user.c_str(), backup.c_str()),
              0);
    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {"USER.BBS", "-CS"}, {.cwd = dir.path()});
    EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos)
        << result.out;
    EXPECT_TRUE(S_ISREG(LinkStat(backup).st_mode));
    EXPECT_NE(LinkStat(backup).st_ino, LinkStat(user).st_ino);
    EXPECT_EQ(LinkStat(user).st_nlink, 1u);
    EXPECT_EQ(ReadFileBytes(backup), users);
    EXPECT_NE(ReadFileBytes(user), users);
  }
  // A user file named as its own backup would be would get no copy.
  TempDir dir;
  WriteFileBytes(dir.Join("X.BAK"), users);
  const RunResult result =
      RunProgramBinary(NicktoolBinary(), {"X.BAK", "-CS"}, {.cwd = dir.path()});
  EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos);
  EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{"X.BAK"}));
}

TEST(BackupInPlaceTest, AnUnwritableDirectoryStillGetsItsBackup) {
  // The directory refuses a new file, so only the existing backup file can
  // take the copy. Root may write anywhere, so as root the program runs as
  // the unprivileged "nobody" (65534), from a copy that user can reach (the
  // build tree may lie where nobody can enter), which the test support
  // makes for every run that drops privileges.
  const std::string users = UserFile(8);
  const struct {
    const char* what;
    bool symlink_backup;  // the backup name is a link to another file
  } kCases[] = {{"writable backup file", false},
                {"backup name a link to another file", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string locked = dir.Join("LOCKED");
    mkdir(locked.c_str(), 0755);
    WriteFileBytes(locked + "/USER.BBS", users);
    chmod((locked + "/USER.BBS").c_str(), 0666);
    const std::string other = dir.Join("OTHER");
    WriteFileBytes(other, "another file");
    chmod(other.c_str(), 0666);
    if (c.symlink_backup) {
      ASSERT_EQ(symlink(other.c_str(), (locked + "/USER.BAK").c_str()), 0);
    } else {
      WriteFileBytes(locked + "/USER.BAK", "earlier backup");
      chmod((locked + "/USER.BAK").c_str(), 0666);
    }
    chmod(locked.c_str(), 0555);
    RunOptions options{.cwd = dir.path()};
    if (geteuid() == 0) options.uid = options.gid = 65534;
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"LOCKED/USER.BBS", "-CS"}, options);
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("cleared 2 aliases."), std::string::npos)
        << result.out;
    EXPECT_EQ(ReadFileBytes(other), "another file");
    if (!c.symlink_backup) {
      EXPECT_EQ(ReadFileBytes(locked + "/USER.BAK"), users);
      EXPECT_EQ(LinkStat(locked + "/USER.BAK").st_mode & 0777, 0666u);
    }
    EXPECT_EQ(DirectoryEntries(locked),
              (std::set<std::string>{"USER.BAK", "USER.BBS"}));
  }
}

TEST(CaseTwinsTest, TheNameAsTypedIsTheOneEdited) {
  const std::string users = UserFile(8);
  const struct {
    const char* typed;
    const char* edited;  // "" for none: the refusal line
    const char* backup;
  } kCases[] = {
      {"user.bbs", "user.bbs", "user.BAK"},
      {"USER.BBS", "USER.BBS", "USER.BAK"},
      {"bbs/user.bbs", "bbs/user.bbs", "bbs/user.BAK"},
      {"BBS/USER.BBS", "BBS/USER.BBS", "BBS/USER.BAK"},
      // Several match without case and none exactly: refused.
      {"User.bbs", "", ""},
      {"Bbs/user.bbs", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    const char* kFiles[] = {"user.bbs", "USER.BBS", "bbs/user.bbs",
                            "BBS/USER.BBS"};
    mkdir(dir.Join("bbs").c_str(), 0755);
    mkdir(dir.Join("BBS").c_str(), 0755);
    for (const char* file : kFiles) WriteFileBytes(dir.Join(file), users);
    const RunResult result = RunProgramBinary(
        NicktoolBinary(), {c.typed, "-CS"}, {.cwd = dir.path()});
    EXPECT_EQ(result.exit_status, 0);
    for (const char* file : kFiles) {
      EXPECT_EQ(ReadFileBytes(dir.Join(file)) == users,
                std::string(file) != c.edited)
          << file;
    }
    if (*c.edited == '\0') {
      std::string upper = c.typed;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
      EXPECT_EQ(
          AfterBanner(result.out),
          NotUsedMessage(upper, ". holds names that differ only in case"));
      EXPECT_EQ(DirectoryEntries(dir.path()),
                (std::set<std::string>{"BBS", "USER.BBS", "bbs", "user.bbs"}));
    } else {
      EXPECT_EQ(ReadFileBytes(dir.Join(c.backup)), users);
    }
  }
}

TEST(ShortenedFileTest, ARunIsNotWrittenPastTheFilesNewEnd) {
  // The test stops reading the program's output once the listing has
  // begun, so the program blocks in the middle of its walk with the file
  // open (the listing is far more than the pipe and the program's buffer
  // hold); the file is cut then, and the program goes on once its output
  // is read again.
  const std::string users = UserFile(10'000);  // 1,800,000 bytes
  const size_t cut = 1'000'000;
  for (const char* code : {"-SW", "-C"}) {
    SCOPED_TRACE(code);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), users);
    ChildProcess child(NicktoolBinary(), {"USER.BBS", code},
                       {.cwd = dir.path()});
    // After the abort window of "-C", which runs out in about ten seconds.
    ASSERT_TRUE(child.WaitForOutput("User: ")) << child.output();
    ASSERT_TRUE(child.Running()) << child.Finish().out.substr(0, 3000);
    ASSERT_EQ(truncate(dir.Join("USER.BBS").c_str(), cut), 0);
    const RunResult result = child.Finish();
    EXPECT_EQ(result.exit_status, 0);
    // The trap's message, after the line of the record not written (the
    // fit rule may put the path on a line of its own).
    EXPECT_TRUE(
        result.out.ends_with("USER.BBS" + std::string(kNotFoundAfterPath)))
        << result.out.substr(result.out.size() - 200);
    EXPECT_NE(result.out.find("ERROR: File "), std::string::npos);
    const std::string after = ReadFileBytes(dir.Join("USER.BBS"));
    EXPECT_EQ(after.size(), cut);
  }
}

}  // namespace
}  // namespace nicktool
