// SPDX-License-Identifier: MIT
// The CreateFileW calls that open an existing disk file and make a new one.
#include "platform/windows/disk_file.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <string>
#include <utility>

#include "platform/windows/file.h"
#include "platform/windows/private_access.h"

namespace nicktool {

namespace {

// Whether `handle`, opened by the call `op` on `name`, is open on a disk
// file (as `api` tells): not a directory, a device, a pipe or the console
// (kWrongKind), and, unless `reparse_allowed`, not a reparse point itself;
// the open's error where it failed.
Status IsDiskFile(const UniqueHandle& handle, bool reparse_allowed, IoOp op,
                  std::string_view name, FileApi& api) {
  if (!handle.valid()) return LastError(op, name);
  const IoError wrong_kind{
      .op = op, .fault = IoFault::kWrongKind, .path = std::string(name)};
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return wrong_kind;
  BY_HANDLE_FILE_INFORMATION info;
  DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  if (!reparse_allowed) refused |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (!api.Facts(handle.get(), &info)) {
    return LastError(op, name);
  }
  if ((info.dwFileAttributes & refused) != 0) return wrong_kind;
  return {};
}

// Access refused: the directory or its file system will not have a new
// file there, though a file in it may still be writable.
bool Refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
         error == ERROR_NOT_SUPPORTED;
}

}  // namespace

Result<UniqueHandle> OpenDiskFileAt(const std::wstring& path, Follow follow,
                                    std::string_view name, FileApi& api) {
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (follow == Follow::kNoFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  UniqueHandle file(api.Open(path.c_str(), GENERIC_READ, kShareAll, nullptr,
                             OPEN_EXISTING, flags));
  Status disk =
      IsDiskFile(file, follow == Follow::kFollow, IoOp::kOpen, name, api);
  if (!disk.ok()) return std::move(disk.error());
  return file;
}

Result<std::unique_ptr<BackupFile>> CreateDiskFileAt(const std::wstring& path,
                                                     std::string_view name,
                                                     FileApi& api) {
  PrivateAccess access;
  // Shared with reading and deletion only: nobody else writes it while it
  // is open, and its access list keeps other users out; another run may
  // still reopen it from its entry to ask for its lock. WRITE_DAC: it is
  // given the user file's access list.
  UniqueHandle file(api.Open(
      path.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC | READ_CONTROL,
      FILE_SHARE_READ | FILE_SHARE_DELETE, access.attributes(), CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL));
  if (file.valid()) {
    return std::make_unique<WindowsBackupFile>(std::move(file), true, api);
  }
  IoError error = LastError(IoOp::kCreate, name);
  if (error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS) {
    error.fault = IoFault::kExists;
  } else if (Refused(static_cast<DWORD>(error.code))) {
    error.fault = IoFault::kRefused;
  }
  return error;
}

}  // namespace nicktool
