// SPDX-License-Identifier: MIT
// Windows files: positioned reads and writes through OVERLAPPED offsets,
// the editing lock on a byte past any data, the reopen for writing, and
// the discretionary access list read whole.
#include "platform/windows/file.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <aclapi.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace nicktool {

namespace {

constexpr DWORD kMaxTransfer = 1 << 30;
// The byte the editing lock covers: far past the end of any user file.
constexpr uint64_t kLockOffset = uint64_t{1} << 62;

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// A symbolic link or a junction (a mount point), the reparse points that
// name another file or directory.
bool IsLinkTag(DWORD tag) {
  return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT;
}

}  // namespace

IoError LastError(IoOp op, std::string_view path) {
  const DWORD code = GetLastError();
  return IoError{.op = op, .code = code, .path = std::string(path)};
}

EntryInfo HandleInfo(HANDLE handle, Follow follow, FileApi& api) {
  EntryInfo info;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    info.kind = EntryKind::kOther;  // a device, a pipe, the console
    return info;
  }
  BY_HANDLE_FILE_INFORMATION by_handle;
  if (!api.Facts(handle, &by_handle)) {
    return MissingEntry(LastError(IoOp::kLookAt));
  }
  info.id = {
      by_handle.dwVolumeSerialNumber,
      (uint64_t{by_handle.nFileIndexHigh} << 32) | by_handle.nFileIndexLow};
  info.links = by_handle.nNumberOfLinks;
  const DWORD attributes = by_handle.dwFileAttributes;
  if (follow == Follow::kNoFollow &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // A reparse point whose kind cannot be read is taken for a link, so
    // that nothing is written through it.
    if (!api.ReparseTag(handle, &tag) || IsLinkTag(tag.ReparseTag)) {
      info.kind = EntryKind::kSymlink;
      return info;
    }
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.kind = EntryKind::kDirectory;
  } else if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    info.kind = EntryKind::kOther;
  } else {
    info.kind = EntryKind::kRegular;
  }
  return info;
}

Result<int64_t> WindowsFile::ReadAt(int64_t offset, char* buf, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<int64_t>(n - got, kMaxTransfer));
    OVERLAPPED at = At(offset + got);
    DWORD done = 0;
    if (!ReadFile(io(), buf + got, chunk, &done, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      IoError error = LastError(IoOp::kRead);
      error.offset = offset + got;
      return error;
    }
    if (done == 0) break;
    got += done;
  }
  return got;
}

Status WindowsFile::WriteAt(int64_t offset, const char* data, int64_t n) {
  int64_t put = 0;
  while (put < n) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<int64_t>(n - put, kMaxTransfer));
    OVERLAPPED at = At(offset + put);
    DWORD done = 0;
    if (!WriteFile(io(), data + put, chunk, &done, &at)) {
      IoError error = LastError(IoOp::kWrite);
      error.offset = offset + put;
      return error;
    }
    // A write that takes nothing and names no error: the device took no
    // more.
    if (done == 0) {
      return IoError{.op = IoOp::kWrite,
                     .code = ERROR_WRITE_FAULT,
                     .offset = offset + put};
    }
    put += done;
  }
  return {};
}

Result<int64_t> WindowsFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(io(), &size)) return LastError(IoOp::kSize);
  return static_cast<int64_t>(size.QuadPart);
}

Status WindowsFile::Truncate(int64_t length) {
  LARGE_INTEGER at;
  at.QuadPart = length;
  if (!SetFilePointerEx(io(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(io())) {
    return LastError(IoOp::kTruncate);
  }
  return {};
}

Status WindowsFile::Sync() {
  // Nothing can have been written through a handle opened for reading
  // only, and Windows refuses to flush one.
  if (!writable_) return {};
  if (!FlushFileBuffers(io())) return LastError(IoOp::kSync);
  return {};
}

EntryInfo WindowsFile::Info() {
  return HandleInfo(handle_.get(), Follow::kFollow);
}

Status WindowsFile::LockForEditing() {
  if (locked_) return {};
  OVERLAPPED at = At(static_cast<int64_t>(kLockOffset));
  if (!LockFileEx(handle_.get(),
                  LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                  &at)) {
    IoError error = LastError(IoOp::kLock);
    if (error.code == ERROR_LOCK_VIOLATION) {
      error.fault = IoFault::kHeldByAnother;
    }
    return error;
  }
  locked_ = true;
  return {};
}

Status WindowsFile::PrepareForWrites() {
  if (writable_) return {};
  UniqueHandle reopened(
      ReOpenFile(handle_.get(), GENERIC_READ | GENERIC_WRITE, kShareAll, 0));
  if (!reopened.valid()) return LastError(IoOp::kPrepareForWrites);
  reopened_ = std::move(reopened);
  writable_ = true;
  return {};
}

bool KeepsNoAccessLists(HANDLE handle) {
  DWORD volume_flags = 0;
  return GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr,
                                       &volume_flags, nullptr, 0) &&
         (volume_flags & FILE_PERSISTENT_ACLS) == 0;
}

Result<StoredAccessList> WindowsFile::ReadStoredAccessList() {
  if (KeepsNoAccessLists(held())) return StoredAccessList{};
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The security calls answer their error themselves.
  if (const DWORD code =
          GetSecurityInfo(held(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, &dacl, nullptr, &descriptor);
      code != ERROR_SUCCESS) {
    return IoError{.op = IoOp::kReadAccessList, .code = code};
  }
  StoredAccessList stored;
  if (dacl != nullptr) {
    stored.bytes.assign(reinterpret_cast<const char*>(dacl), dacl->AclSize);
  }
  LocalFree(descriptor);
  return stored;
}

Status WindowsFile::Close() {
  // Both are closed whatever either answers; the first failure is told.
  Status closed;
  if (!reopened_.Reset()) closed = LastError(IoOp::kClose);
  if (!handle_.Reset() && closed.ok()) closed = LastError(IoOp::kClose);
  return closed;
}

}  // namespace nicktool
