// SPDX-License-Identifier: MIT
// The targets of links and junctions as the walk takes them, and an entry
// held by its handle: reopened as the file or directory it is, never as
// anything else.
#include "platform/windows/entry.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/directory.h"

namespace nicktool {
namespace {

TEST(ReparseTargetPath, AbsoluteTargetsLoseTheirPrefixAndRelativeOnesStay) {
  const struct {
    const wchar_t* target;
    bool relative;
    const char* path;
  } kCases[] = {
      {L"\\??\\C:\\BBS\\USER.DAT", false, "C:/BBS/USER.DAT"},
      {L"\\??\\UNC\\server\\share\\USER.DAT", false, "//server/share/USER.DAT"},
      {L"..\\DATA\\USER.DAT", true, "../DATA/USER.DAT"},
      {L"USER.DAT", true, "USER.DAT"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReparseTargetPath(c.target, c.relative), c.path) << c.path;
  }
}

TEST(WindowsEntry, AFileAndADirectoryAreReopenedFromTheirHandles) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring dir = std::wstring(temp) + L"nicktool-entry-test";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring file = dir + L"\\USER.BBS";
  {
    UniqueHandle made(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    ASSERT_TRUE(made.valid());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(made.get(), "records", 7, &written, nullptr));
  }

  std::unique_ptr<Entry> entry = OpenEntryAt(file);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Info().kind, EntryKind::kRegular);
  EXPECT_EQ(entry->OpenAsDirectory(), nullptr);
  ReopenedFile reopened = entry->OpenAsFile(OpenMode::kReadWrite);
  ASSERT_NE(reopened.file, nullptr);
  char bytes[7] = {};
  EXPECT_EQ(reopened.file->ReadAt(0, bytes, 7), 7);
  EXPECT_EQ(std::string(bytes, 7), "records");
  EXPECT_EQ(reopened.file->Info().id, entry->Info().id);
  EXPECT_TRUE(reopened.file->Close());
  entry.reset();

  std::unique_ptr<Entry> folder = OpenEntryAt(dir);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->Info().kind, EntryKind::kDirectory);
  EXPECT_EQ(folder->OpenAsFile(OpenMode::kReadOnly).file, nullptr);
  std::unique_ptr<Directory> opened = folder->OpenAsDirectory();
  ASSERT_NE(opened, nullptr);
  std::vector<std::string> names;
  EXPECT_TRUE(opened->ReadNames(&names));
  EXPECT_NE(std::find(names.begin(), names.end(), "USER.BBS"), names.end());
  EXPECT_FALSE(folder->ReadLink().has_value());
  opened.reset();
  folder.reset();

  DeleteFileW(file.c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace
}  // namespace nicktool
