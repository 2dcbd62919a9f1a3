// SPDX-License-Identifier: MIT
// Windows entries: opened once with FILE_FLAG_OPEN_REPARSE_POINT and no
// data access, a link's target read from its own handle
// (FSCTL_GET_REPARSE_POINT), and the directory or the file reopened from
// the handle (ReOpenFile).
#include "platform/windows/entry.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <winioctl.h>
// clang-format on

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/windows/backup_file.h"
#include "platform/windows/directory.h"
#include "platform/windows/file.h"
#include "platform/windows/text_codec.h"

namespace nicktool {

namespace {

// The start of a reparse point's data, as FSCTL_GET_REPARSE_POINT gives it
// for a symbolic link and a junction (the SDK keeps the layout in the
// driver kit's headers).
struct ReparseHeader {
  ULONG tag;
  USHORT data_length;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
};
constexpr ULONG kSymlinkRelative = 1;  // SYMLINK_FLAG_RELATIVE

// The path `handle` was opened by on its volume, for a file system that
// gives no normalised one: its names may then be short ones, which a caller
// comparing long names takes for another entry's. Fails when it cannot be
// read.
Result<std::wstring> NameAsOpened(HANDLE handle) {
  std::vector<unsigned char> info(sizeof(FILE_NAME_INFO) +
                                  32768 * sizeof(wchar_t));
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info.data(),
                                    static_cast<DWORD>(info.size()))) {
    return LastError(IoOp::kReadOwnName);
  }
  DWORD bytes = 0;
  std::memcpy(&bytes, info.data() + offsetof(FILE_NAME_INFO, FileNameLength),
              sizeof bytes);
  const size_t start = offsetof(FILE_NAME_INFO, FileName);
  std::wstring path(
      std::min<size_t>(bytes, info.size() - start) / sizeof(wchar_t), L'\0');
  std::memcpy(path.data(), info.data() + start, path.size() * sizeof(wchar_t));
  return path;
}

}  // namespace

std::string ReparseTargetPath(std::wstring target, bool relative) {
  if (!relative && target.starts_with(L"\\??\\UNC\\")) {
    target = L"\\\\" + target.substr(8);
  } else if (!relative && target.starts_with(L"\\??\\")) {
    target = target.substr(4);
  }
  std::replace(target.begin(), target.end(), L'\\', L'/');
  return WideToCp437(target);
}

Result<std::unique_ptr<Entry>> OpenEntryAt(const std::wstring& path,
                                           FileApi& api) {
  UniqueHandle handle(
      api.Open(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
               nullptr, OPEN_EXISTING,
               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle.valid()) return LastError(IoOp::kOpen);
  return std::make_unique<WindowsEntry>(std::move(handle), path, api);
}

EntryInfo WindowsEntry::Info() {
  return HandleInfo(handle_.get(), Follow::kNoFollow, api_);
}

Result<std::string> WindowsEntry::ReadLink() {
  const IoError not_a_link{.op = IoOp::kReadLink, .fault = IoFault::kWrongKind};
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(handle_.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0,
                       data.data(), static_cast<DWORD>(data.size()), &got,
                       nullptr)) {
    return LastError(IoOp::kReadLink);
  }
  if (got < sizeof(ReparseHeader)) return not_a_link;
  ReparseHeader header;
  std::memcpy(&header, data.data(), sizeof header);
  size_t names = sizeof header;  // a junction's names follow the header
  bool relative = false;
  if (header.tag == IO_REPARSE_TAG_SYMLINK) {
    ULONG flags = 0;
    if (got < names + sizeof flags) return not_a_link;
    std::memcpy(&flags, data.data() + names, sizeof flags);
    relative = (flags & kSymlinkRelative) != 0;
    names += sizeof flags;
  } else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return not_a_link;
  }
  const size_t start = names + header.substitute_offset;
  if (start + header.substitute_length > got || header.substitute_length == 0) {
    return not_a_link;
  }
  std::wstring target(header.substitute_length / sizeof(wchar_t), L'\0');
  std::memcpy(target.data(), data.data() + start, header.substitute_length);
  return ReparseTargetPath(std::move(target), relative);
}

Result<std::unique_ptr<Directory>> WindowsEntry::OpenAsDirectory() {
  const IoError not_held{.op = IoOp::kOpen, .fault = IoFault::kWrongKind};
  const EntryInfo held = Info();
  if (held.kind == EntryKind::kMissing) {
    IoError error = held.error.value_or(IoError{});
    error.op = IoOp::kOpen;
    return error;
  }
  if (held.kind != EntryKind::kDirectory) return not_held;
  UniqueHandle handle(ReOpenFile(
      handle_.get(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle.valid()) {
    // A directory that may only be passed through: the held handle itself.
    handle = UniqueHandle(ReOpenFile(
        handle_.get(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS));
  }
  if (!handle.valid()) return LastError(IoOp::kOpen);
  if (HandleInfo(handle.get(), Follow::kFollow, api_).id != held.id) {
    return not_held;
  }
  // The entry's path is its directory's "\\?\" path and its name, so the
  // directory keeps taking names as they are.
  return std::make_unique<WindowsDirectory>(std::move(handle), path_);
}

Result<std::string> WindowsEntry::OwnName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = GetFinalPathNameByHandleW(
        handle_.get(), path.data(), static_cast<DWORD>(path.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    if (got == 0) {
      Result<std::wstring> opened = NameAsOpened(handle_.get());
      if (!opened.ok()) return std::move(opened.error());
      path = std::move(*opened);
      break;
    }
    if (got < path.size()) {
      path.resize(got);
      break;
    }
    path.resize(got);  // the size it needs, its ending NUL included
  }
  const size_t cut = path.rfind(L'\\');
  return WideToCp437(cut == path.npos ? path : path.substr(cut + 1));
}

Result<UniqueHandle> WindowsEntry::Reopen() {
  const IoError not_held{.op = IoOp::kOpen, .fault = IoFault::kWrongKind};
  const EntryInfo held = Info();
  if (held.kind == EntryKind::kMissing) {
    IoError error = held.error.value_or(IoError{});
    error.op = IoOp::kOpen;
    return error;
  }
  if (held.kind != EntryKind::kRegular) return not_held;
  UniqueHandle file(ReOpenFile(handle_.get(), GENERIC_READ, kShareAll, 0));
  if (!file.valid()) return LastError(IoOp::kOpen);
  if (GetFileType(file.get()) != FILE_TYPE_DISK ||
      HandleInfo(file.get(), Follow::kNoFollow, api_).id != held.id) {
    return not_held;
  }
  return file;
}

Result<std::unique_ptr<File>> WindowsEntry::OpenAsFile(OpenMode /*mode*/) {
  Result<UniqueHandle> file = Reopen();
  if (!file.ok()) return std::move(file.error());
  return std::make_unique<WindowsFile>(std::move(*file), false);
}

Result<std::unique_ptr<BackupFile>> WindowsEntry::OpenAsBackupFile() {
  Result<UniqueHandle> file = Reopen();
  if (!file.ok()) return std::move(file.error());
  return std::make_unique<WindowsBackupFile>(std::move(*file), false, api_);
}

}  // namespace nicktool
