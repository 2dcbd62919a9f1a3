// SPDX-License-Identifier: MIT
// On a real scratch directory: an older backup's inherited access list
// matches the user file's.
#include "platform/windows/directory.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <gtest/gtest.h>

#include "platform/windows/file.h"
#include "platform/windows/text_codec.h"
#include "support/subprocess.h"

namespace nicktool {
namespace {

TEST(WindowsFile, AnOlderBackupInheritingTheDirectorysListMatches) {
  TempDir dir;
  WriteFileBytes(dir.Join("USER.BBS"), "records");
  WriteFileBytes(dir.Join("USER.BAK"), "old");
  auto directory = OpenDirectoryAt(Cp437ToWide(dir.path())).value_or(nullptr);
  ASSERT_NE(directory, nullptr);
  auto user =
      directory->OpenFile("USER.BBS", OpenMode::kReadOnly).value_or(nullptr);
  auto backup = (*directory->OpenEntry("USER.BAK"))
                    ->OpenAsBackupFile()
                    .value_or(nullptr);
  ASSERT_NE(user, nullptr);
  ASSERT_NE(backup, nullptr);
  // Both inherit the directory's list: the same entries.
  const Result<StoredAccessList> list = user->ReadStoredAccessList();
  ASSERT_TRUE(list.ok());
  const Result<AccessListMatch> match = backup->MatchAccessList(*list);
  ASSERT_TRUE(match.ok());
  EXPECT_NE(*match, AccessListMatch::kOther);
}

}  // namespace
}  // namespace nicktool
