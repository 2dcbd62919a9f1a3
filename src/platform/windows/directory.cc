// SPDX-License-Identifier: MIT
// Windows directories: a handle held on each, and every name in it reached
// by the held directory's path; opens that never create but for the
// temporary file, and where a path starts.
#include "platform/windows/directory.h"

// clang-format off
#include "platform/windows/windows_api.h"
// clang-format on

#include <string>
#include <utility>
#include <vector>

#include "platform/temporary_name.h"
#include "platform/windows/entry.h"
#include "platform/windows/moved_aside.h"
#include "platform/windows/private_access.h"
#include "platform/windows/text_codec.h"
#include "platform/windows/windows_paths.h"

namespace nicktool {

namespace {

// A held directory's sharing: it may be read and written, never renamed or
// removed while held.
constexpr DWORD kShareDirectory = FILE_SHARE_READ | FILE_SHARE_WRITE;

// `path` made whole and plain ("." and ".." taken out, as Windows does);
// `path` itself when that fails.
std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD used = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (used == 0 || used >= size) return path;
  full.resize(used);
  return full;
}

// `path` with `name` after it, one separator between.
std::wstring Join(const std::wstring& path, const std::wstring& name) {
  if (path.empty() || path.back() == L'\\') return path + name;
  return path + L'\\' + name;
}

// Whether `handle`, opened by the call `op` on `name`, is open on a disk
// file: not a directory, a device, a pipe or the console (kWrongKind), and,
// unless `reparse_allowed`, not a reparse point itself; the open's error
// where it failed.
Status IsDiskFile(const UniqueHandle& handle, bool reparse_allowed, IoOp op,
                  std::string_view name) {
  if (!handle.valid()) return LastError(op, name);
  const IoError wrong_kind{
      .op = op, .fault = IoFault::kWrongKind, .path = std::string(name)};
  if (GetFileType(handle.get()) != FILE_TYPE_DISK) return wrong_kind;
  BY_HANDLE_FILE_INFORMATION info;
  DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
  if (!reparse_allowed) refused |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (!GetFileInformationByHandle(handle.get(), &info)) {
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
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  Status disk = IsDiskFile(file, /*reparse_allowed=*/true, IoOp::kOpen, name);
  if (!disk.ok()) return std::move(disk.error());
  return std::make_unique<WindowsFile>(std::move(file), false);
}

Result<std::unique_ptr<File>> WindowsDirectory::CreateNew(
    std::string_view name) {
  const std::wstring path = Child(name);
  if (path.empty()) return BadName(IoOp::kCreate, name);
  PrivateAccess access;
  // Shared with reading and deletion only: nobody else writes it while it
  // is open, and its access list keeps other users out; another run may
  // still reopen it from its entry to ask for its lock. WRITE_DAC: it is
  // given the user file's access list.
  UniqueHandle file(CreateFileW(
      path.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC | READ_CONTROL,
      FILE_SHARE_READ | FILE_SHARE_DELETE, access.attributes(), CREATE_NEW,
      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.valid()) return std::make_unique<WindowsFile>(std::move(file), true);
  IoError error = LastError(IoOp::kCreate, name);
  if (error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS) {
    error.fault = IoFault::kExists;
  } else if (Refused(static_cast<DWORD>(error.code))) {
    error.fault = IoFault::kRefused;
  }
  return error;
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
  UniqueHandle file(CreateFileW(
      path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  Status disk = IsDiskFile(file, /*reparse_allowed=*/false, IoOp::kOpen, name);
  if (!disk.ok()) return std::move(disk.error());
  return std::make_unique<WindowsFile>(std::move(file), false);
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

Result<std::unique_ptr<Directory>> OpenStartDirectory(std::string_view path,
                                                      std::string_view* rest) {
  *rest = path.substr(WindowsRootLength(path));
  const WindowsStart start = WindowsStartOf(path);
  if (start.path.empty()) {
    return IoError{.op = IoOp::kOpenStart,
                   .code = ERROR_BAD_PATHNAME,
                   .path = std::string(path)};
  }
  // Held in "\\?\" form from here on: the names appended to it are then
  // taken as they are, so a name on the way keeps its trailing dots and
  // blanks, and only the path's last name is spelled as Windows would.
  Result<std::unique_ptr<WindowsDirectory>> opened = OpenDirectoryAt(
      start.relative ? ExtendedPath(FullPath(start.path)) : start.path);
  if (!opened.ok()) {
    opened.error().op = IoOp::kOpenStart;
    opened.error().path = std::string(path);
    return std::move(opened.error());
  }
  return std::move(*opened);
}

}  // namespace nicktool
