// SPDX-License-Identifier: MIT
// The access list a backup is given: the user file's entries and nothing
// the directory hands down, whether the backup is a new copy or an older
// backup written in place (Wine keeps no inheritance of lists, so the
// scripted file system keeps it, as Windows sets lists).
#include "platform/windows/backup_file.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/windows/disk_file.h"
#include "platform/windows/entry.h"
#include "platform/windows/text_codec.h"
#include "support/subprocess.h"
#include "support/windows/scripted_file_api.h"

namespace nicktool {
namespace {

// The discretionary list the SDDL text `sddl` writes, as a user file's
// stored list; empty when the text does not parse.
StoredAccessList StoredListOf(const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
    return {};
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL list = nullptr;
  StoredAccessList stored;
  if (GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) &&
      present && list != nullptr) {
    const auto* start = reinterpret_cast<const char*>(list);
    stored.bytes.assign(start, start + list->AclSize);
  }
  LocalFree(descriptor);
  return stored;
}

TEST(WindowsBackupFile, GetsTheUserFilesListAndNothingTheDirectoryHandsDown) {
  // The user file lets in the system and the administrators; the directory
  // would let everyone read what it holds.
  const wchar_t* const kUserFile = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
  const StoredAccessList user = StoredListOf(kUserFile);
  ASSERT_FALSE(user.bytes.empty());
  const struct {
    const char* what;
    bool older;  // an older backup written in place, else a new copy
  } kCases[] = {{"a new copy", false}, {"an older backup", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScriptedFileApi api;
    ASSERT_TRUE(api.HandDown(L"D:(A;OICI;FR;;;WD)"));
    const std::string path = dir.Join("USER.BAK");
    std::unique_ptr<BackupFile> backup;
    if (c.older) {
      // Made by the board or an older run: it inherits its list.
      WriteFileBytes(path, "old records");
      Result<std::unique_ptr<Entry>> entry =
          OpenEntryAt(Cp437ToWide(path), api);
      ASSERT_TRUE(entry.ok());
      backup = (*entry)->OpenAsBackupFile().value_or(nullptr);
    } else {
      backup = CreateDiskFileAt(Cp437ToWide(path), "USER.BAK", api)
                   .value_or(nullptr);
    }
    ASSERT_NE(backup, nullptr);
    const Result<AccessListCopy> copied = backup->CopyAccessList(user);
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(*copied, AccessListCopy::kCopied);
    EXPECT_TRUE(backup->Close());
    // The same entries as the user file's, in its order; no one else.
    EXPECT_EQ(api.AccessListOf(path), L"D:(A;;FA;;;SY)(A;;FA;;;BA)");
  }
}

}  // namespace
}  // namespace nicktool
