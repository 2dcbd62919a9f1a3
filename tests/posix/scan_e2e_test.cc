// SPDX-License-Identifier: MIT
// The real binary scanning real files: names that are no usable user file
// (missing, a directory, a FIFO) end in the one not-found message, a typed
// path finds its file whatever the case on disk, and a read-only user file
// is listed up to its first edit and left unchanged; a user file past 4 GiB
// is listed as the same records in a small one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cli/run.h"
#include "support/fake_system.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "support/user_files.h"

namespace nicktool {
namespace {

// Runs a program under it so that a run that blocks fails the test (exit
// status 124) instead of hanging the suite.
constexpr char kTimeout[] = "/usr/bin/timeout";

RunResult RunNicktool(const std::vector<std::string>& args,
                      RunOptions options) {
  RunResult result;
  if (access(kTimeout, X_OK) == 0) {
    std::vector<std::string> wrapped = {"--kill-after=5", "30"};
    const std::vector<std::string> nicktool = NicktoolCommand(options);
    wrapped.insert(wrapped.end(), nicktool.begin(), nicktool.end());
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    result = RunProgramBinary(kTimeout, wrapped, options);
  } else {
    result = RunProgramBinary(NicktoolBinary(), args, options);
  }
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_status, 0) << "124 means the run did not end";
  EXPECT_EQ(result.err, "");
  return result;
}

TEST(ScanE2eTest, NamesThatAreNoUserFileGiveTheNotFoundMessageOrARefusal) {
  const struct {
    const char* what;
    std::function<void(const TempDir&)> setup;
    std::vector<std::string> args;
    std::string after_banner;
  } kCases[] = {
      {"missing file",
       [](const TempDir&) {},
       {"USER.BBS", "-L"},
       NotFoundMessage("USER.BBS")},
      {"missing directory",
       [](const TempDir& dir) {
         WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
       },
       {"NOBBS\\USER.BBS", "-LSC"},
       NotFoundMessage("NOBBS\\USER.BBS")},
      {"directory",
       [](const TempDir& dir) { mkdir(dir.Join("USER.BBS").c_str(), 0755); },
       {"USER.BBS", "-L"},
       NotFoundMessage("USER.BBS")},
      {"directory, clearing",
       [](const TempDir& dir) { mkdir(dir.Join("USER.BBS").c_str(), 0755); },
       {"USER.BBS", "-CS"},
       NotFoundMessage("USER.BBS")},
      // Opening a FIFO for reading would wait for a writer that never
      // comes; the backup copy must not wait on it either.
      {"FIFO",
       [](const TempDir& dir) { mkfifo(dir.Join("USER.BBS").c_str(), 0666); },
       {"USER.BBS", "-L"},
       NotUsedMessage("USER.BBS", "it is a device, pipe or socket")},
      {"FIFO, clearing",
       [](const TempDir& dir) { mkfifo(dir.Join("USER.BBS").c_str(), 0666); },
       {"USER.BBS", "-LSC"},
       NotUsedMessage("USER.BBS", "it is a device, pipe or socket")},
      {"FIFO, swapping",
       [](const TempDir& dir) { mkfifo(dir.Join("USER.BBS").c_str(), 0666); },
       {"USER.BBS", "-SW"},
       NotUsedMessage("USER.BBS", "it is a device, pipe or socket")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.setup(dir);
    const RunResult result = RunNicktool(c.args, {.cwd = dir.path()});
    EXPECT_EQ(AfterBanner(result.out), c.after_banner);
    // No backup could be made from it.
    EXPECT_FALSE(FileExists(dir.Join("USER.BAK")));
  }
}

TEST(ScanE2eTest, TypedPathFindsTheFileWhateverItsCase) {
  TempDir dir;
  mkdir(dir.Join("Sub").c_str(), 0755);
  const std::string user = dir.Join("Sub/Users.BBS");
  const std::string original = SampleUserFile();
  WriteFileBytes(user, original);

  // The command tail arrives upper-cased, as SUB\USERS.BBS.
  const RunResult result =
      RunNicktool({"sub\\users.bbs", "-SW"}, {.cwd = dir.path()});
  EXPECT_EQ(AfterBanner(result.out),
            "User: JOHN DOE                           Alias: JD             "
            "     swapped.\r\n"
            "User: MARY ROE                           Alias: MARY ROE       "
            "     swapped.\r\n"
            "\r\n"
            "Found 2 aliases out of a total of 3 users and swapped 2 "
            "aliases.\r\n");
  std::string expected = original;
  expected.replace(0, 35, BuildField("JD", 35));
  expected.replace(72, 20, BuildField("JOHN DOE", 20));
  expected.replace(180, 35, BuildField("MARY ROE", 35));
  expected.replace(180 + 72, 20, BuildField("MARY ROE", 20));
  EXPECT_EQ(ReadFileBytes(user), expected);
  EXPECT_FALSE(FileExists(dir.Join("SUB")));
  EXPECT_FALSE(FileExists(dir.Join("Sub/USERS.BBS")));
}

TEST(ScanE2eTest, ReadOnlyUserFileIsListedUpToTheFirstClearAndKept) {
  TempDir dir;
  const std::string user = dir.Join("USER.BBS");
  const std::string original = SampleUserFile();
  WriteFileBytes(user, original);
  chmod(user.c_str(), 0444);
  // The suite runs as root in CI, and root may write a read-only file, so
  // the program then runs as the unprivileged "nobody" (65534), from a copy
  // that user can reach (NicktoolCommand makes it); the directory is open
  // to it.
  RunOptions options{.cwd = dir.path()};
  if (geteuid() == 0) options.uid = options.gid = 65534;

  const RunResult result = RunNicktool({"USER.BBS", "-CS"}, options);
  // Redirected, the line stands at column 68 when the clear fails; the
  // message's first item just fills it and the path starts the next line.
  EXPECT_EQ(AfterBanner(result.out),
            "User: MARY ROE                           Alias: MARY ROE       "
            "     " +
                NotFoundMessage("USER.BBS", "\r\n"));
  EXPECT_EQ(ReadFileBytes(user), original);
}

TEST(ScanE2eTest, PathWithBlanksIsGivenAsOneArgument) {
  const std::string original = SampleUserFile();
  const struct {
    const char* code;
    std::string after_banner;
    std::set<std::string> files;
  } kCases[] = {
      {"-L",
       ListingLine("JOHN DOE", "JD") + ListingLine("MARY ROE", "MARY ROE") +
           "\r\nFound 2 aliases out of a total of 3 users.\r\n",
       {"USER.BBS"}},
      {"-CS",
       ListingLine("MARY ROE", "MARY ROE", "cleared.") +
           "\r\nFound 1 aliases out of a total of 3 users and cleared 1 "
           "aliases.\r\n",
       {"USER.BAK", "USER.BBS"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    TempDir dir;
    mkdir(dir.Join("my bbs").c_str(), 0755);
    WriteFileBytes(dir.Join("my bbs/USER.BBS"), original);
    const RunResult result =
        RunNicktool({"my bbs/USER.BBS", c.code}, {.cwd = dir.path()});
    EXPECT_EQ(AfterBanner(result.out), c.after_banner);
    EXPECT_EQ(DirectoryEntries(dir.Join("my bbs")), c.files);
    if (c.files.count("USER.BAK") != 0) {
      EXPECT_EQ(ReadFileBytes(dir.Join("my bbs/USER.BAK")), original);
    }
  }
}

TEST(ScanE2eTest, FileSizeLimitIsAFailureLikeAFullDisk) {
  // 100 records, each alias equal to its name. Under a limit of 50 records'
  // bytes the backup copy cannot be written, and the first write at or
  // past the limit, in the 51st record, fails: the run goes on to the
  // trap's message and ends normally, the edits before it kept.
  constexpr int kRecords = 100;
  constexpr int kEdited = 50;
  const UserFilePattern pattern{.count = kRecords, .same_every = 1};
  const std::string original = PatternedUserFile(pattern);
  std::vector<std::string> names;
  for (int i = 0; i < kRecords; ++i) {
    names.push_back(PatternedUser(pattern, i).name);
  }
  const struct {
    const char* code;
    const char* mark;
  } kCases[] = {{"-CS", "cleared."}, {"-SW", "swapped."}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    TempDir dir;
    const std::string user = dir.Join("USER.BBS");
    WriteFileBytes(user, original);
    const RunResult result =
        RunNicktool({"USER.BBS", c.code},
                    {.cwd = dir.path(), .file_size_limit = kEdited * 180});

    std::string expected_out;
    std::string expected_file = original;
    for (int i = 0; i < kEdited; ++i) {
      expected_out += ListingLine(names[i], names[i], c.mark);
      expected_file.replace(i * 180 + 72, 20, std::string(20, '\0'));
      if (c.code == std::string("-SW")) {
        expected_file.replace(i * 180, 35, BuildField(names[i], 35));
        expected_file.replace(i * 180 + 72, 20, BuildField(names[i], 20));
      }
    }
    // The failed record's line stands at column 68; "ERROR: File " fills
    // it and the path starts the next line.
    const std::string failed = ListingLine(names[kEdited], names[kEdited]);
    expected_out += failed.substr(0, failed.size() - 2) +
                    NotFoundMessage("USER.BBS", "\r\n");
    EXPECT_EQ(AfterBanner(result.out), expected_out);
    EXPECT_EQ(ReadFileBytes(user), expected_file);
    // No backup, and no temporary file left by the failed copy.
    EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"USER.BBS"});
  }
}

TEST(ScanE2eTest, UserFilePastFourGiBIsListedAsItsRecordsAlone) {
  // The bundled sample's records at the start of a sparse file a little
  // past 4 GiB: the zero bytes after them end the walk at a size byte of 0,
  // so the listing is that of the records followed by one empty record,
  // which the program computes on the fake system. A 32-bit file size
  // would make the file "not found".
  const std::string records = UserFileOf(BundledSampleRecords());
  const std::string with_end = records + std::string(180, '\0');
  constexpr int64_t kLength = (int64_t{1} << 32) + 4096;
  TempDir dir;
  const std::string user = dir.Join("USER.BBS");
  WriteFileBytes(user, records);
  if (truncate(user.c_str(), static_cast<off_t>(kLength)) != 0) {
    GTEST_SKIP() << "the file system under " << dir.path()
                 << " cannot hold a sparse file of " << kLength
                 << " bytes: " << std::strerror(errno);
  }
  FakeSystem fake;
  fake.command_line = "USER.BBS -L";
  fake.AddFile("USER.BBS", with_end);
  ASSERT_EQ(RunProgram(fake), 0);
  ASSERT_NE(AfterBanner(fake.output).find("Found "), std::string::npos);

  const RunResult result = RunNicktool({"USER.BBS", "-L"}, {.cwd = dir.path()});
  EXPECT_EQ(result.out, fake.output);
  struct stat st;
  ASSERT_EQ(stat(user.c_str(), &st), 0);
  EXPECT_EQ(static_cast<int64_t>(st.st_size), kLength);
  std::string start(records.size(), '?');
  const int fd = open(user.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read(fd, start.data(), start.size()),
            static_cast<ssize_t>(start.size()));
  close(fd);
  EXPECT_EQ(start, records);
}

}  // namespace
}  // namespace nicktool
