// SPDX-License-Identifier: MIT
// Windows directories: a handle held on each, and every name in it reached
// by the held directory's path; opens that never create but for the
// temporary file (disk_file.h).
#include "platform/windows/directory.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <string>
#include <utility>
#include <vector>

#include "platform/temporary_name.h"
#include "platform/windows/disk_file.h"
#include "platform/windows/entry.h"
#include "platform/windows/moved_aside.h"
#include "platform/windows/text_codec.h"
#include "platform/windows/windows_paths.h"

namespace nicktool {

namespace {

// A held directory's sharing: it may be read and written, never renamed or
// removed while held.
constexpr DWORD kShareDirectory = FILE_SHARE_READ | FILE_SHARE_WRITE;

// `path` with `name` after it, one separator between.
std::wstring Join(const std::wstring& path, const std::wstring& name) {
  if (path.empty() || path.back() == L'\\') return path + name;
  return path + L'\\' + name;
}

}  // namespace

std::wstring WindowsDirectory::Child(std::string_view name) const {
  if (name.empty() || name.find_first_of("\\/:*?\"<>|") != name.npos) {
    return std::wstring();
  }
  // "." and ".." are read from the held path, as Windows reads them from a
  // typed one ("\\?\" paths would take them literally).
  if (name == ".") return path_;
  if (name == "..") return ParentPath(path_);
  return Join(path_, Cp437ToWide(name));
}

IoError WindowsDirectory::BadName(IoOp op, std::string_view name) {
  return IoError{
      .op = op, .code = ERROR_INVALID_NAME, .path = std::string(name)};
}

Result<std::vector<std::string>> WindowsDirectory::ReadNames() {
  Result<std::vector<ListedName>> listed = ReadListedNames();
  if (!listed.ok()) return std::move(listed.error());
  std::vector<std::string> names;
  for (ListedName& entry : *listed) names.push_back(std::move(entry.name));
  return names;
}

Result<std::vector<ListedName>> WindowsDirectory::ReadListedNames() {
  std::vector<ListedName> names;
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileExW(Join(path_, L"*").c_str(), FindExInfoStandard, &found,
                       FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;  // an empty root
    return LastError(IoOp::kListNames);
  }
  do {
    names.push_back(
        {WideToCp437(found.cFileName), WideToCp437(found.cAlternateFileName)});
  } while (FindNextFileW(search, &found));
  const IoError stopped = LastError(IoOp::kListNames);
  FindClose(search);
  if (stopped.code != ERROR_NO_MORE_FILES) return stopped;
  return names;
}

EntryInfo WindowsDirectory::Lookup(std::string_view name, Follow follow) {
  const std::wstring path = Child(name);
  if (path.empty()) return MissingEntry(BadName(IoOp::kLookUp, name));
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (follow == Follow::kNoFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  // Reading attributes only: no other open's sharing refuses it.
  UniqueHandle entry(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                 nullptr, OPEN_EXISTING, flags, nullptr));
  if (!entry.valid()) return MissingEntry(LastError(IoOp::kLookUp, name));
  return HandleInfo(entry.get(), follow);
}

EntryInfo WindowsDirectory::Info() {
  return HandleInfo(handle_.get(), Follow::kFollow);
}

Result<std::unique_ptr<Directory>> WindowsDirectory::OpenDirectory(
    std::string_view name) {
  const std::wstring path = Child(name);
  if (path.empty()) return BadName(IoOp::kOpen, name);
  Result<std::unique_ptr<WindowsDirectory>> opened = OpenDirectoryAt(path);
  if (!opened.ok()) {
    opened.error().path = std::string(name);
    return std::move(opened.error());
  }
  return std::move(*opened);
}

Result<std::unique_ptr<File>> WindowsDirectory::OpenFile(std::string_view name,
                                                         OpenMode /*mode*/) {
  const std::wstring path = Child(name);
  if (path.empty()) return BadName(IoOp::kOpen, name);
  Result<UniqueHandle> file = OpenDiskFileAt(path, Follow::kFollow, name);
  if (!file.ok()) return std::move(file.error());
  return std::make_unique<WindowsFile>(std::move(*file), false);
}

Result<std::unique_ptr<BackupFile>> WindowsDirectory::CreateNew(
    std::string_view name) {
  const std::wstring path = Child(name);
  if (path.empty()) return BadName(IoOp::kCreate, name);
  return CreateDiskFileAt(path, name);
}

Status WindowsDirectory::Rename(std::string_view from, std::string_view to) {
  const std::wstring old_path = Child(from);
  const std::wstring new_path = Child(to);
  if (old_path.empty()) return BadName(IoOp::kRename, from);
  if (new_path.empty()) return BadName(IoOp::kRename, to);
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(old_path.c_str(), new_path.c_str(), kReplace)) return {};
  const IoError refused = LastError(IoOp::kRename, from);
  // Windows replaces no file that is open, even one open with deletion
  // shared (another name of the user file this run holds, say); such a
  // file's name may still be moved. So it goes aside first, the new file
  // takes its name, and the name aside is removed (at once, or when the
  // last handle of the file closes).
  if (refused.code != ERROR_ACCESS_DENIED ||
      Lookup(to, Follow::kNoFollow).kind != EntryKind::kRegular) {
    return refused;
  }
  // A fixed name, so that the next writing run takes away what a run
  // killed in this moment leaves there.
  const std::wstring aside = Child(MovedAsideNameOf(to));
  if (!MoveFileExW(new_path.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return LastError(IoOp::kRename, to);
  }
  if (!MoveFileExW(old_path.c_str(), new_path.c_str(), kReplace)) {
    const IoError failed = LastError(IoOp::kRename, from);
    MoveFileExW(aside.c_str(), new_path.c_str(), MOVEFILE_WRITE_THROUGH);
    return failed;
  }
  (void)DiscardMovedAside(aside);
  return {};
}

Status WindowsDirectory::Remove(std::string_view name) {
  const std::wstring path = Child(name);
  if (path.empty()) return BadName(IoOp::kRemove, name);
  if (!DeleteFileW(path.c_str())) return LastError(IoOp::kRemove, name);
  return {};
}

Result<std::unique_ptr<Entry>> WindowsDirectory::OpenEntry(
    std::string_view name) {
  // The held path is in "\\?\" form, so the name is taken as it is and
  // ".." is read from the held path (Child).
  const std::wstring path = Child(name);
  if (path.empty()) return BadName(IoOp::kOpen, name);
  Result<std::unique_ptr<Entry>> opened = OpenEntryAt(path);
  if (!opened.ok()) opened.error().path = std::string(name);
  return opened;
}

Result<std::unique_ptr<File>> WindowsDirectory::OpenFileByName(
    std::string_view name, OpenMode /*mode*/) {
  const std::wstring path = Child(name);
  if (path.empty()) return BadName(IoOp::kOpen, name);
  Result<UniqueHandle> file = OpenDiskFileAt(path, Follow::kNoFollow, name);
  if (!file.ok()) return std::move(file.error());
  return std::make_unique<WindowsFile>(std::move(*file), false);
}

Result<std::unique_ptr<WindowsDirectory>> OpenDirectoryAt(
    const std::wstring& path) {
  UniqueHandle handle(CreateFileW(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      kShareDirectory, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
      nullptr));
  if (!handle.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
    // A directory that may only be passed through, not listed.
    handle = UniqueHandle(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareDirectory,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  }
  if (!handle.valid()) return LastError(IoOp::kOpen);
  const EntryInfo info = HandleInfo(handle.get(), Follow::kFollow);
  if (info.kind == EntryKind::kMissing) {
    IoError error = info.error.value_or(IoError{});
    error.op = IoOp::kOpen;
    return error;
  }
  if (info.kind != EntryKind::kDirectory) {
    return IoError{.op = IoOp::kOpen, .fault = IoFault::kWrongKind};
  }
  return std::make_unique<WindowsDirectory>(std::move(handle), path);
}

}  // namespace nicktool
