// SPDX-License-Identifier: MIT
// The backup nicktool.exe makes on Windows: it replaces an older backup,
// is not read-only when the user file is, a failed copy stays silent and
// leaves no temporary file (also one that fails after the temporary file
// was made), a backup linked to the user file becomes a real copy, a
// read-only backup held open leaves nothing aside when it is replaced, what
// a killed run left is removed by the next writing run, and a second
// editing run, or one making the same backup, is turned away.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/windows/directory.h"
#include "platform/windows/file.h"
#include "platform/windows/text_codec.h"
#include "support/program_texts.h"
#include "support/subprocess.h"
#include "windows/e2e_support.h"

namespace nicktool {
namespace {

RunResult RunIn(const TempDir& dir, const std::string& tail) {
  RunOptions options;
  options.cwd = dir.path();
  return RunProgramBinary(NicktoolBinary(), {tail}, options);
}

TEST(WindowsBackup, ReplacesAnOlderBackupWithTheFileAsItWas) {
  for (const char* tail : {"USER.BBS -CS", "user.bbs -LSC"}) {
    SCOPED_TRACE(tail);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
    WriteFileBytes(dir.Join("USER.BAK"), "an older backup, longer than none");
    const RunResult result = RunIn(dir, tail);
    EXPECT_EQ(result.out, RunOnFake("USER.BBS", SampleUserFile(), tail).output);
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), SampleUserFile());
    EXPECT_NE(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"USER.BAK", "USER.BBS"}));
  }
}

TEST(WindowsBackup, AReadOnlyUserFileGetsABackupThatIsNot) {
  // Wine running as root lets a read-only file be written, so what the
  // scan does with it is tested on the fake system; here: the backup.
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  const std::wstring user = Cp437ToWide(dir.Join("USER.BBS"));
  ASSERT_TRUE(SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_READONLY));
  for (int run = 0; run < 2; ++run) {  // the second replaces the first
    SCOPED_TRACE(run);
    RunIn(dir, "USER.BBS -CS");
    const DWORD attributes =
        GetFileAttributesW(Cp437ToWide(dir.Join("USER.BAK")).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
  }
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
  SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsBackup, AFailedCopyIsSilentAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  // A directory where the backup should go: the move over it fails.
  CreateDirectoryW(Cp437ToWide(dir.Join("USER.BAK")).c_str(), nullptr);
  const RunResult result = RunIn(dir, "USER.BBS -CS");
  const FakeRunResult fake =
      RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -CS");
  EXPECT_EQ(result.out, fake.output);  // no word about the copy
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), fake.file);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(WindowsBackup, AReplacementRefusedAfterTheCopyLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  WriteFileBytes(dir.Join("USER.BAK"), "an older backup");
  const FakeRunResult fake =
      RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -CS");
  {
    // Another program reading the older backup, sharing no deletion: the
    // copy is made in full, and only its move over USER.BAK is refused.
    UniqueHandle reader(CreateFileW(Cp437ToWide(dir.Join("USER.BAK")).c_str(),
                                    GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader.valid());
    const RunResult result = RunIn(dir, "USER.BBS -CS");
    EXPECT_EQ(result.out, fake.output);  // no word about the copy
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "an older backup");
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), fake.file);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(WindowsBackup, ABackupLinkedToTheUserFileBecomesARealCopy) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  ASSERT_TRUE(CreateHardLinkW(Cp437ToWide(dir.Join("USER.BAK")).c_str(),
                              Cp437ToWide(dir.Join("USER.BBS")).c_str(),
                              nullptr));
  RunIn(dir, "USER.BBS -CS");
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), SampleUserFile());
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")),
            RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -CS").file);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(WindowsBackup, AnotherEditingRunHoldingTheLockTurnsTheRunAway) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  // Held as another editing run holds it.
  auto directory = OpenDirectoryAt(Cp437ToWide(dir.path())).value_or(nullptr);
  ASSERT_NE(directory, nullptr);
  auto held =
      directory->OpenFile("USER.BBS", OpenMode::kReadWrite).value_or(nullptr);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(held->LockForEditing());
  for (const char* tail : {"USER.BBS -CS", "USER.BBS -SW", "USER.BBS -LSC"}) {
    SCOPED_TRACE(tail);
    const RunResult result = RunIn(dir, tail);
    EXPECT_EQ(AfterBanner(result.out),
              "ERROR: File USER.BBS is being changed by another run.\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
    EXPECT_EQ(DirectoryEntries(dir.path()),
              (std::set<std::string>{"USER.BBS"}));
  }
  // Listing takes no lock.
  EXPECT_EQ(RunIn(dir, "USER.BBS -L").out,
            RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -L").output);
}

TEST(WindowsBackup, AReadOnlyBackupHeldOpenIsReplacedAndNothingStaysAside) {
  // Held by another program sharing everything, the older backup cannot
  // be replaced in one step and is moved aside first; read-only, it could
  // not be removed from there as it was.
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  const std::string backup = dir.Join("USER.BAK");
  WriteFileBytes(backup, "an older backup");
  ASSERT_TRUE(
      SetFileAttributesW(Cp437ToWide(backup).c_str(), FILE_ATTRIBUTE_READONLY));
  {
    UniqueHandle reader(CreateFileW(Cp437ToWide(backup).c_str(), GENERIC_READ,
                                    kShareAll, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    ASSERT_TRUE(reader.valid());
    RunIn(dir, "USER.BBS -CS");
  }
  EXPECT_EQ(ReadFileBytes(backup), SampleUserFile());
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

// The older form of a copy's name for the file at `path`: the volume and
// file index in hexadecimal, a random end and ".tmp".
std::string OlderFormName(const std::string& path) {
  UniqueHandle file(CreateFileW(Cp437ToWide(path).c_str(), FILE_READ_ATTRIBUTES,
                                kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(GetFileInformationByHandle(file.get(), &info));
  char text[80];
  std::snprintf(text, sizeof text, ".nicktool-backup-%lx-%llx-k1LLed0copy0.tmp",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                    info.nFileIndexLow);
  return text;
}

TEST(WindowsBackup, WhatAKilledRunLeftIsRemovedByTheNextWritingRun) {
  // A run killed during its copy leaves the copy; one killed while the
  // older backup was moved aside for its replacement leaves that too. Both
  // under their fixed names, and in the forms earlier versions gave them.
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  const std::string left[] = {".nicktool-USER.BAK.tmp",
                              ".nicktool-USER.BAK.old",
                              OlderFormName(dir.Join("USER.BBS")),
                              ".nicktool-replaced-k1LLed0aside.tmp"};
  for (const std::string& name : left) {
    WriteFileBytes(dir.Join(name), SampleUserFile().substr(0, 200));
  }
  RunIn(dir, "USER.BBS -L");
  for (const std::string& name : left) {
    EXPECT_TRUE(FileExists(dir.Join(name))) << name;
  }
  RunIn(dir, "USER.BBS -SW");
  EXPECT_EQ(DirectoryEntries(dir.path()), (std::set<std::string>{"USER.BBS"}));
}

TEST(WindowsBackup, ARunForAnotherUserFileWithTheSameBackupTurnsItAway) {
  // USER.BBS and USER.OLD share USER.BAK; the run for USER.OLD is making
  // its copy, locked, as this test holds it.
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
  WriteFileBytes(dir.Join("USER.BAK"), "an older backup");
  // Made as a run makes its copy: shared with reading and deletion only.
  UniqueHandle made(CreateFileW(
      Cp437ToWide(dir.Join(".nicktool-USER.BAK.tmp")).c_str(),
      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(made.valid());
  WindowsFile other(std::move(made), true);
  ASSERT_TRUE(other.LockForEditing());
  ASSERT_TRUE(other.WriteAt(0, "USER.OLD's copy", 15));
  const RunResult cleared = RunIn(dir, "USER.BBS -CS");
  EXPECT_EQ(AfterBanner(cleared.out),
            "ERROR: File USER.BAK is being changed by another run.\r\n\r\n");
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
  // The other writing options leave it and go on.
  const RunResult swapped = RunIn(dir, "USER.BBS -SW");
  EXPECT_EQ(swapped.out,
            RunOnFake("USER.BBS", SampleUserFile(), "USER.BBS -SW").output);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "an older backup");
  EXPECT_TRUE(other.Close());
  EXPECT_EQ(ReadFileBytes(dir.Join(".nicktool-USER.BAK.tmp")),
            "USER.OLD's copy");
}

TEST(WindowsBackup, NamesAreTakenAsWindowsOpensThem) {
  // The backup is named after the file Windows opens, as its name is
  // spelled in its directory; a short last name after a separator or a
  // drive is refused; a stream is no user file, nor a name of dots only.
  const struct {
    const char* tail;
    const char* backup;  // "" for none made
    bool refused;        // the "Illegal function call" report
    bool not_found;
  } kCases[] = {
      {"USER.BBS. -CS", "USER.BAK", false, false},
      {"USER.BBS... -CS", "USER.BAK", false, false},
      {"SUB\\..\\USER.BBS -CS", "USER.BAK", false, false},
      // Named from the name found, whatever the letter case typed.
      {"user.bbs -CS", "USER.BAK", false, false},
      {"sub\\..\\User.Bbs. -LSC", "USER.BAK", false, false},
      // A name of dots only is no name: not the parent directory.
      {"SUB\\...\\USER.BBS -CS", "", false, true},
      {"\"SUB\\.... \\USER.BBS\" -CS", "", false, true},
      {"SUB\\DB -CS", "", true, false},
      {"..\\DB -CS", "", true, false},
      {"USER.BBS:X -CS", "", false, true},
      {"USER.BBS:X -L", "", false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tail);
    TempDir dir;
    WriteFileBytes(dir.Join("USER.BBS"), SampleUserFile());
    CreateDirectoryW(Cp437ToWide(dir.Join("SUB")).c_str(), nullptr);
    WriteFileBytes(dir.Join("SUB/DB"), SampleUserFile());
    const RunResult result = RunIn(dir, c.tail);
    std::set<std::string> entries = {"SUB", "USER.BBS"};
    if (*c.backup != '\0') entries.insert(c.backup);
    EXPECT_EQ(DirectoryEntries(dir.path()), entries);
    if (*c.backup != '\0') {
      EXPECT_EQ(ReadFileBytes(dir.Join(c.backup)), SampleUserFile());
    }
    EXPECT_EQ(result.out.find("Illegal function call") != std::string::npos,
              c.refused)
        << result.out;
    EXPECT_EQ(result.out.find(" not found.") != std::string::npos, c.not_found)
        << result.out;
    if (c.refused || c.not_found) {
      EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), SampleUserFile());
      EXPECT_EQ(ReadFileBytes(dir.Join("SUB/DB")), SampleUserFile());
    }
  }
}

}  // namespace
}  // namespace nicktool
