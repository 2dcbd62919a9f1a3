// SPDX-License-Identifier: MIT
// Disk files opened and made at full paths on Windows: only a disk file
// ever opens (never a directory, a device such as CON, NUL or COM1, or a
// pipe), and a new file is made private to the running user.
#ifndef NICKTOOL_PLATFORM_WINDOWS_DISK_FILE_H_
#define NICKTOOL_PLATFORM_WINDOWS_DISK_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/system.h"
#include "platform/windows/backup_file.h"
#include "platform/windows/file_api.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

// Opens the disk file at `path` through `api` for reading only, sharing
// reading, writing and deletion (kShareAll): a reparse point there is
// followed where `follow` says so, else refused, as is anything but a disk
// file (kWrongKind). Fails with the open's error, `name` its path.
Result<UniqueHandle> OpenDiskFileAt(const std::wstring& path, Follow follow,
                                    std::string_view name,
                                    FileApi& api = SystemFileApi());

// Makes a new file at `path` through `api`, only where no entry has that
// name (kExists), opened for reading and writing and shared with reading
// and deletion only, with an access list that lets only the running user
// in. kRefused where the directory or its volume will not have a new file
// there; any other failure is the system's error, `name` its path.
Result<std::unique_ptr<BackupFile>> CreateDiskFileAt(
    const std::wstring& path, std::string_view name,
    FileApi& api = SystemFileApi());

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_DISK_FILE_H_
