// SPDX-License-Identifier: MIT
// Directories on Windows, held by handles: the names in them are reached
// by the held directory's path, since Windows opens no name relative to a
// handle.
#ifndef NICKTOOL_PLATFORM_WINDOWS_DIRECTORY_H_
#define NICKTOOL_PLATFORM_WINDOWS_DIRECTORY_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "platform/windows/file.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

// An open directory: a handle that keeps it from being renamed or removed
// while it is held, and its full path, by which the names in it are
// reached (Windows opens no name relative to a handle).
class WindowsDirectory final : public Directory {
 public:
  // Takes ownership of `handle`, opened on the directory whose full path is
  // `path`.
  WindowsDirectory(UniqueHandle handle, std::wstring path)
      : handle_(std::move(handle)), path_(std::move(path)) {}

  // Every name, "." and ".." among them, as code page 437.
  Result<std::vector<std::string>> ReadNames() override;
  // Each with the short name FindFirstFileExW reports beside it.
  Result<std::vector<ListedName>> ReadListedNames() override;
  // Windows finds a name whatever its letter case. A symbolic link or a
  // junction is kSymlink when not followed.
  EntryInfo Lookup(std::string_view name, Follow follow) override;
  EntryInfo Info() override;
  // Windows mounts no file system that a user's program serves.
  MountFacts Mount() override { return {.table = MountTable::kNoUserMounts}; }
  Result<std::unique_ptr<Directory>> OpenDirectory(
      std::string_view name) override;
  // Opens for reading only whatever `mode` asks (see WindowsFile): the file
  // is made writable by PrepareForWrites(). Only a disk file opens: never a
  // directory, a device (CON, NUL, COM1) or a pipe.
  Result<std::unique_ptr<File>> OpenFile(std::string_view name,
                                         OpenMode mode) override;
  // Shared with reading and deletion only, with an access list that lets
  // only the running user in.
  Result<std::unique_ptr<BackupFile>> CreateNew(std::string_view name) override;
  // Windows replaces no file that is open, even one that shares deletion:
  // such a `to` is first moved aside to MovedAsideNameOf(to), which is taken
  // away by DiscardMovedAside once `from` has taken its place (removed at
  // once, or when the file's last handle closes); for that moment `to`
  // names nothing. Fails, with `to` back in place, when either move is
  // refused (a file already at the name aside among the reasons).
  Status Rename(std::string_view from, std::string_view to) override;
  Status Remove(std::string_view name) override;
  // Always succeeds: every rename is written through
  // (MOVEFILE_WRITE_THROUGH), and Windows may refuse to flush a directory
  // handle.
  Status Sync() override { return {}; }
  // The entry opened with no data access, a reparse point not followed
  // (windows/entry.h).
  Result<std::unique_ptr<Entry>> OpenEntry(std::string_view name) override;
  Result<std::unique_ptr<File>> OpenFileByName(std::string_view name,
                                               OpenMode mode) override;

 private:
  // The path of `name` in this directory ("." this directory's, ".." its
  // parent's); empty when `name` cannot be one name in it (it holds a
  // separator, a wildcard or a stream's colon).
  std::wstring Child(std::string_view name) const;
  // The error of a call `op` on `name`, which cannot be one name here.
  static IoError BadName(IoOp op, std::string_view name);

  UniqueHandle handle_;
  std::wstring path_;
};

// Opens the directory at the full path `path` as a WindowsDirectory; fails
// when it is not a directory (kWrongKind) or cannot be opened.
Result<std::unique_ptr<WindowsDirectory>> OpenDirectoryAt(
    const std::wstring& path);

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_DIRECTORY_H_
