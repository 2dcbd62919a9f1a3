// SPDX-License-Identifier: MIT
// nicktool.exe scanning real files on Windows: names in another letter
// case, a quoted path with a blank, a directory whose name ends in a
// blank, a device path, devices refused, a file another program holds
// open, "/?" and the help. Each run must print and leave exactly what
// the same run on the fake system prints and leaves.
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/text_codec.h"
#include "platform/windows/unique_handle.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "windows/e2e_support.h"

namespace nicktool {
namespace {

TEST(WindowsScan, RealFilesGiveWhatTheFakeGives) {
  const struct {
    const char* name;
    const char* on_disk;    // the user file's name in the directory
    std::string args;       // the command tail, quotes as typed
    const char* fake_name;  // where the fake keeps the file
    const char* fake_tail;
    std::optional<std::string> fake_whole_path;
  } cases[] = {
      {"other letter case",
       "User.Bbs",
       "user.bbs -CS",
       "User.Bbs",
       "user.bbs -CS",
       {}},
      {"list", "USER.BBS", "USER.BBS", "USER.BBS", "USER.BBS", {}},
      {"quoted path with a blank", "MY BBS\\USER.BBS",
       "\"my bbs\\user.bbs\" -LSC", "MY BBS/USER.BBS", "-LSC",
       "my bbs\\user.bbs"},
      {"quoted path alone lists", "MY BBS\\USER.BBS", "\"MY BBS\\USER.BBS\"",
       "MY BBS/USER.BBS", "", "MY BBS\\USER.BBS"},
      {"swap", "USER.BBS", "USER.BBS -SW", "USER.BBS", "USER.BBS -SW", {}},
      // A name on the way keeps its trailing blank: "D " is not "D".
      {"a directory whose name ends in a blank", "D \\USER.BBS",
       "\"d \\user.bbs\" -CS", "D /USER.BBS", "-CS", "d \\user.bbs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CreateDirectoryW(Cp437ToWide(dir.Join("MY BBS")).c_str(), nullptr);
    // Made by its "\\?\" path, which Windows takes literally.
    CreateDirectoryW((L"\\\\?\\" + Cp437ToWide(dir.Join("D "))).c_str(),
                     nullptr);
    CreateDirectoryW(Cp437ToWide(dir.Join("D")).c_str(), nullptr);
    WriteFileBytes(dir.Join("D\\USER.BBS"), SampleUserFile());
    WriteFileBytes(dir.Join(c.on_disk), SampleUserFile());
    RunOptions options;
    options.cwd = dir.path();
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {c.args}, options);
    const FakeRunResult fake = RunOnFake(c.fake_name, SampleUserFile(),
                                         c.fake_tail, c.fake_whole_path);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, fake.output);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir.Join(c.on_disk)), fake.file);
    if (std::string(c.on_disk) != "D\\USER.BBS") {
      EXPECT_EQ(ReadFileBytes(dir.Join("D\\USER.BBS")), SampleUserFile());
    }
  }
}

TEST(WindowsScan, ADevicePathIsReadAsTheDriveItNames) {
  // "\\?\C:\..." is the drive C:, with every name after it as typed; "?"
  // is no server.
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(
      (L"\\\\?\\" + Cp437ToWide(dir.Join("D "))).c_str(), nullptr));
  WriteFileBytes(dir.Join("D \\USER.BBS"), SampleUserFile());
  const std::string expected = AfterBanner(
      RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -L").output);
  for (const std::string& path : {"\\\\?\\" + dir.Join("D \\USER.BBS"),
                                  "//?/" + dir.Join("D \\user.bbs")}) {
    SCOPED_TRACE(path);
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {'"' + path + "\" -L"});
    EXPECT_EQ(AfterBanner(result.out), expected);
  }
}

TEST(WindowsScan, DevicesDirectoriesAndMissingFilesGiveTheOneMessage) {
  TempDir dir;
  CreateDirectoryW(Cp437ToWide(dir.Join("BBS")).c_str(), nullptr);
  // A named pipe with instances waiting, so the program's opens reach it.
  const std::string pipe =
      "\\\\.\\pipe\\nicktool-test-" + std::to_string(GetCurrentProcessId());
  std::vector<UniqueHandle> instances;
  for (int i = 0; i < 8; ++i) {
    instances.emplace_back(CreateNamedPipeW(
        Cp437ToWide(pipe).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
        PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(instances.back().valid());
  }
  std::string pipe_shown = pipe;
  for (char& ch : pipe_shown) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  // The reason where the program's own rule refuses a device name.
  const std::string device = "it is a device, pipe or socket";
  const struct {
    std::string args;
    std::string shown;
    std::string refused;  // "" for the not-found message
  } cases[] = {
      {"NUL -L", "NUL", device},
      {"CON -L", "CON", device},
      // "\\.\NUL -CS" is refused before any lookup: a last name of three
      // letters gives no backup name (the backup name rule).
      {"\\\\.\\NUL -SW", "\\\\.\\NUL", ""},
      {"\\\\.\\COM1 -CS", "\\\\.\\COM1", ""},
      {"nul", "NUL", device},
      {"COM1 -SW", "COM1", device},
      {"BBS -L", "BBS", ""},
      {"MISSING.BBS -L", "MISSING.BBS", ""},
      {"\"MY BBS\\USER.BBS\" -L", "MY BBS\\USER.BBS", ""},
      {pipe + " -L", pipe_shown, ""},
      {pipe + " -CS", pipe_shown, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    RunOptions options;
    options.cwd = dir.path();
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {c.args}, options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(AfterBanner(result.out),
              c.refused.empty() ? NotFoundMessage(c.shown)
                                : NotUsedMessage(c.shown, c.refused));
  }
  EXPECT_EQ(DirectoryEntries(dir.path()), std::set<std::string>{"BBS"});
}

TEST(WindowsScan, AFileAnotherProgramHoldsOpenIsEditedBesideIt) {
  TempDir dir;
  const std::string user = dir.Join("USER.BBS");
  WriteFileBytes(user, SampleUserFile());
  const FakeRunResult fake =
      RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -CS");
  {
    // A board that shares its handle, as boards do.
    UniqueHandle board(CreateFileW(Cp437ToWide(user).c_str(),
                                   GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(board.valid());
    RunOptions options;
    options.cwd = dir.path();
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS -CS"}, options);
    EXPECT_EQ(result.out, fake.output);
  }
  EXPECT_EQ(ReadFileBytes(user), fake.file);
  {
    // One that shares nothing: the file cannot be opened, and nothing is
    // written.
    WriteFileBytes(user, SampleUserFile());
    UniqueHandle board(CreateFileW(Cp437ToWide(user).c_str(),
                                   GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(board.valid());
    RunOptions options;
    options.cwd = dir.path();
    const RunResult result =
        RunProgramBinary(NicktoolBinary(), {"USER.BBS -CS"}, options);
    EXPECT_EQ(AfterBanner(result.out), NotFoundMessage("USER.BBS"));
  }
  EXPECT_EQ(ReadFileBytes(user), SampleUserFile());
}

TEST(WindowsScan, SlashQuestionMarkAnswersWithTheUsageText) {
  const RunResult usage = RunProgramBinary(NicktoolBinary(), {"?"});
  for (const char* tail : {"/?", "  /?  "}) {
    SCOPED_TRACE(tail);
    const RunResult result = RunProgramBinary(NicktoolBinary(), {tail});
    EXPECT_EQ(result.out, usage.out);
    EXPECT_NE(result.out.find("Syntax/Usage:"), std::string::npos);
  }
}

TEST(WindowsScan, HelpComesAloneWithCrLfLineEnds) {
  for (const char* tail : {"--help", "-h", "  -H  ", "--HeLp"}) {
    SCOPED_TRACE(tail);
    const RunResult result = RunProgramBinary(NicktoolBinary(), {tail});
    EXPECT_EQ(result.out, HelpText("\r\n"));
    EXPECT_EQ(result.out, RunOnFake("USER.BBS", SampleUserFile(), tail).output);
    EXPECT_EQ(result.exit_status, 0);
  }
}

}  // namespace
}  // namespace nicktool
