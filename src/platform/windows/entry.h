// SPDX-License-Identifier: MIT
// An entry of a Windows directory held by a handle of its own: opened with
// no data access and without following a reparse point, and reopened from
// that handle, never by its name again.
#ifndef NICKTOOL_PLATFORM_WINDOWS_ENTRY_H_
#define NICKTOOL_PLATFORM_WINDOWS_ENTRY_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/system.h"
#include "platform/windows/file_api.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

class WindowsEntry final : public Entry {
 public:
  // Takes ownership of `handle`, opened on the entry whose full path is
  // `path` (FILE_FLAG_OPEN_REPARSE_POINT, attributes only); what it is,
  // and the access list of a backup written in it, go through `api`.
  WindowsEntry(UniqueHandle handle, std::wstring path, FileApi& api)
      : handle_(std::move(handle)), path_(std::move(path)), api_(api) {}

  // A symbolic link or a junction is kSymlink, from the handle's tag.
  EntryInfo Info() override;
  // Windows mounts no file system that a user's program serves.
  MountFacts Mount() override { return {.table = MountTable::kNoUserMounts}; }
  // The reparse point's target as a '/'-separated path: a drive or share
  // path where absolute, else relative to the link's directory.
  Result<std::string> ReadLink() override;
  // Reopened from the handle (ReOpenFile) for listing.
  Result<std::unique_ptr<Directory>> OpenAsDirectory() override;
  // The last name of the handle's normalised path
  // (GetFinalPathNameByHandleW), in which short names are long.
  Result<std::string> OwnName() override;
  // Reopened from the handle for reading (the writes are prepared by
  // WindowsFile::PrepareForWrites); only a disk file, never a device.
  Result<std::unique_ptr<File>> OpenAsFile(OpenMode mode) override;
  // The same, as the file a backup writes in place; its writes too are
  // prepared by PrepareForWrites.
  Result<std::unique_ptr<BackupFile>> OpenAsBackupFile() override;

 private:
  // The held disk file reopened for reading: its handle.
  Result<UniqueHandle> Reopen();

  UniqueHandle handle_;
  std::wstring path_;
  FileApi& api_;
};

// A reparse point's target as the walk takes it, '/'-separated: an
// absolute one ("\??\C:\x", "\??\UNC\server\share\x") without its NT
// prefix, as a drive or share path; a `relative` one as it is. Pure.
std::string ReparseTargetPath(std::wstring target, bool relative);

// Opens the entry at the full path `path` through `api` as a WindowsEntry;
// fails when it cannot be opened.
Result<std::unique_ptr<Entry>> OpenEntryAt(const std::wstring& path,
                                           FileApi& api = SystemFileApi());

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_ENTRY_H_
