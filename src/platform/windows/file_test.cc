// SPDX-License-Identifier: MIT
// Disk files on Windows: which names are user files, positioned reads at the
// end, the backup copy's refusals and the editing lock.
#include "platform/windows/file.h"

#include <gtest/gtest.h>

#include "support/subprocess.h"

namespace nicktool {
namespace {

TEST(OpenUserFile, OnlyADiskFileIsAUserFile) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  const struct {
    std::string name;
    bool opens;
  } cases[] = {
      {dir.Join("USER.BBS"), true},
      {dir.Join("user.bbs  "), true},  // any case, trailing blanks dropped
      {dir.path(), false},
      {"NUL", false},
      {"CON", false},
      {"COM1", false},
      {dir.Join("NUL"), false},
      {dir.Join("MISSING.BBS"), false},
      {dir.Join("US*.BBS"), false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OpenUserFile(c.name, OpenMode::kReadOnly) != nullptr, c.opens);
    EXPECT_EQ(OpenUserFile(c.name, OpenMode::kReadWrite) != nullptr, c.opens);
  }
  EXPECT_FALSE(FileExists(dir.Join("MISSING.BBS")));  // never created
}

TEST(WindowsFile, ReadsShortAtTheEndAndWritesGrowTheFile) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "abcdef");
  std::unique_ptr<File> file =
      OpenUserFile(dir.Join("USER.BBS"), OpenMode::kReadWrite);
  ASSERT_NE(file, nullptr);
  char buf[8] = {};
  EXPECT_EQ(file->ReadAt(4, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(file->ReadAt(6, buf, 8), 0);
  EXPECT_EQ(file->ReadAt(100, buf, 8), 0);
  EXPECT_TRUE(file->WriteAt(8, "XY", 2));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")),
            std::string("abcdef\0\0XY", 10));
}

TEST(WindowsFile, TwoOpensShareTheFile) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "abc");
  auto proof = OpenUserFile(dir.Join("USER.BBS"), OpenMode::kReadOnly);
  auto work = OpenUserFile(dir.Join("USER.BBS"), OpenMode::kReadWrite);
  ASSERT_NE(proof, nullptr);
  ASSERT_NE(work, nullptr);
  EXPECT_TRUE(work->WriteAt(0, "X", 1));
  char byte = 0;
  EXPECT_EQ(proof->ReadAt(0, &byte, 1), 1);
  EXPECT_EQ(byte, 'X');
}

TEST(CopyFileSafely, ReplacesAnOlderBackupAndRefusesItsOwnName) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "new data");
  WriteFileBytes(dir.Join("USER.BAK"), "old backup, longer");
  EXPECT_EQ(CopyFileSafely(dir.Join("USER.BBS"), dir.Join("user.bak")),
            CopyResult::kCopied);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "new data");
  // The same file by another spelling of its name gets no copy.
  EXPECT_EQ(CopyFileSafely(dir.Join("USER.BBS"), dir.Join("user.bbs")),
            CopyResult::kFailed);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), "new data");
  EXPECT_EQ(CopyFileSafely(dir.Join("MISSING.BBS"), dir.Join("MISSING.BAK")),
            CopyResult::kFailed);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(CopyFileSafely, AFailedCopyLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  CreateDirectoryW(WindowsPath(dir.Join("USER.BAK")).c_str(), nullptr);
  // The move onto a directory is refused; the copy in place then refuses
  // the directory too.
  EXPECT_EQ(CopyFileSafely(dir.Join("USER.BBS"), dir.Join("USER.BAK")),
            CopyResult::kNotReplaced);
  EXPECT_EQ(CopyFileInPlace(dir.Join("USER.BBS"), dir.Join("USER.BAK")),
            CopyResult::kFailed);
  EXPECT_EQ(
      CopyFileSafely(dir.Join("USER.BBS"), dir.Join("NO SUCH DIR\\USER.BAK")),
      CopyResult::kFailed);
  EXPECT_EQ(DirectoryEntries(dir.path()),
            (std::set<std::string>{"USER.BAK", "USER.BBS"}));
}

TEST(CopyFileSafely, TheBackupIsNotReadOnlyWhenTheUserFileIs) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  const std::wstring user = WindowsPath(dir.Join("USER.BBS"));
  ASSERT_TRUE(SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CopyFileSafely(dir.Join("USER.BBS"), dir.Join("USER.BAK")),
            CopyResult::kCopied);
  const std::wstring backup = WindowsPath(dir.Join("USER.BAK"));
  EXPECT_EQ(GetFileAttributesW(backup.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  // So the next run's copy replaces it.
  EXPECT_EQ(CopyFileSafely(dir.Join("USER.BBS"), dir.Join("USER.BAK")),
            CopyResult::kCopied);
  SetFileAttributesW(user.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CopyFileInPlace, WritesOnlyAnotherExistingDiskFile) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "new data");
  WriteFileBytes(dir.Join("USER.BAK"), "an older and longer backup");
  EXPECT_EQ(CopyFileInPlace(dir.Join("USER.BBS"), dir.Join("USER.BAK")),
            CopyResult::kCopied);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "new data");
  // A missing target is not made, and the user file itself (under another
  // name, as a hard link) is never emptied.
  EXPECT_EQ(CopyFileInPlace(dir.Join("USER.BBS"), dir.Join("OTHER.BAK")),
            CopyResult::kFailed);
  EXPECT_FALSE(FileExists(dir.Join("OTHER.BAK")));
  ASSERT_TRUE(CreateHardLinkW(WindowsPath(dir.Join("LINK.BAK")).c_str(),
                              WindowsPath(dir.Join("USER.BBS")).c_str(),
                              nullptr));
  EXPECT_EQ(CopyFileInPlace(dir.Join("USER.BBS"), dir.Join("LINK.BAK")),
            CopyResult::kFailed);
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BBS")), "new data");
}

TEST(CopyFileSafely, ABackupThatIsAHardLinkToTheUserFileIsReplaced) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  ASSERT_TRUE(CreateHardLinkW(WindowsPath(dir.Join("USER.BAK")).c_str(),
                              WindowsPath(dir.Join("USER.BBS")).c_str(),
                              nullptr));
  // Also while this run holds the editing lock on the user file.
  UniqueHandle lock;
  ASSERT_EQ(LockDiskFile(dir.Join("USER.BBS"), &lock), LockResult::kLocked);
  EXPECT_EQ(CopyFileSafely(dir.Join("USER.BBS"), dir.Join("USER.BAK")),
            CopyResult::kCopied);
  WriteFileBytes(dir.Join("USER.BBS"), "DATA");
  EXPECT_EQ(ReadFileBytes(dir.Join("USER.BAK")), "data");
}

TEST(WindowsFile, SizeFollowsWritesAndSyncSucceeds) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  auto file = OpenUserFile(dir.Join("USER.BBS"), OpenMode::kReadWrite);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 4);
  EXPECT_TRUE(file->WriteAt(10, "x", 1));
  EXPECT_EQ(file->Size(), 11);
  EXPECT_TRUE(file->Sync());
  EXPECT_TRUE(FindDiskFile(dir.Join("user.bbs")).has_value());
  EXPECT_FALSE(FindDiskFile(dir.Join("MISSING.BBS")).has_value());
}

TEST(LockDiskFile, OneEditingRunAtATimeAndTheDataStaysUsable) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "data");
  UniqueHandle first, second;
  EXPECT_EQ(LockDiskFile(dir.Join("USER.BBS"), &first), LockResult::kLocked);
  EXPECT_EQ(LockDiskFile(dir.Join("user.bbs"), &second),
            LockResult::kHeldByAnother);
  EXPECT_FALSE(second.valid());
  // A board reading and writing the file is not blocked by the lock.
  auto board = OpenUserFile(dir.Join("USER.BBS"), OpenMode::kReadWrite);
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->WriteAt(0, "DATA", 4));
  char buf[4];
  EXPECT_EQ(board->ReadAt(0, buf, 4), 4);
  first.Reset();
  EXPECT_EQ(LockDiskFile(dir.Join("USER.BBS"), &second), LockResult::kLocked);
  EXPECT_EQ(LockDiskFile(dir.Join("MISSING.BBS"), &first),
            LockResult::kNotLocked);
}

}  // namespace
}  // namespace nicktool
