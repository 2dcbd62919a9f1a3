// SPDX-License-Identifier: MIT
// Windows: taking away a file moved aside for a replacement, with no copy
// of its records left behind.
#include "platform/windows/moved_aside.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include "platform/windows/file.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

bool DiscardMovedAside(const std::wstring& path) {
  // Attributes only: no other open's sharing refuses it, and it is held
  // through the removal so the attribute can be put back for another name.
  UniqueHandle aside(CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known =
      aside.valid() && GetFileInformationByHandle(aside.get(), &info) &&
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  const bool read_only =
      known && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  const auto set_attributes = [&](DWORD attributes) {
    FILE_BASIC_INFO basic{};  // times of 0 are left as they are
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(aside.get(), FileBasicInfo, &basic,
                                      sizeof basic) != FALSE;
  };
  // A read-only file can be neither emptied nor removed.
  if (read_only) {
    (void)set_attributes(info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
  }
  // Emptied only when this is its one name: another name may be the user
  // file itself, whose records stay.
  const bool only_name = known && info.nNumberOfLinks == 1;
  if (only_name) {
    UniqueHandle writer(ReOpenFile(aside.get(), GENERIC_WRITE, kShareAll, 0));
    FILE_END_OF_FILE_INFO end{};
    if (writer.valid() &&
        SetFileInformationByHandle(writer.get(), FileEndOfFileInfo, &end,
                                   sizeof end)) {
      (void)FlushFileBuffers(writer.get());
    }
  }
  const bool removed = DeleteFileW(path.c_str()) != FALSE;
  // The file lives on under its other name, as read-only as it was.
  if (read_only && !only_name) (void)set_attributes(info.dwFileAttributes);
  return removed;
}

}  // namespace nicktool
