// SPDX-License-Identifier: MIT
// Windows file access: positioned reads and writes through OVERLAPPED
// offsets, opens that never create, and the backup copied by the program.
#include "platform/windows/file.h"

// clang-format off
#include "platform/windows/windows_api.h"
#include <aclapi.h>
// clang-format on

#include <algorithm>
#include <new>
#include <vector>

#include "platform/path_rules.h"
#include "platform/windows/control_events.h"
#include "platform/windows/text_codec.h"

namespace nicktool {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kMaxTransfer = 1 << 30;
// The byte the editing lock covers: far past the end of any user file.
constexpr uint64_t kLockOffset = uint64_t{1} << 62;

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

bool WriteAll(HANDLE handle, const char* data, int64_t n, int64_t offset) {
  while (n > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<int64_t>(n, kMaxTransfer));
    OVERLAPPED at = At(offset);
    DWORD done = 0;
    if (!WriteFile(handle, data, chunk, &done, &at) || done == 0) return false;
    data += done;
    n -= done;
    offset += done;
  }
  return true;
}

bool IdentifyFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return GetFileInformationByHandle(handle, info) != FALSE;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a,
              const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD used = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(used);
  return full;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  const std::wstring full_a = FullPath(a);
  const std::wstring full_b = FullPath(b);
  return CompareStringOrdinal(full_a.c_str(), static_cast<int>(full_a.size()),
                              full_b.c_str(), static_cast<int>(full_b.size()),
                              TRUE) == CSTR_EQUAL;
}

// The directory part of `path` with its separator ("" for none).
std::wstring DirectoryOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// Gives `target` the discretionary access control list of `source`.
bool CopyAccessList(HANDLE source, HANDLE target) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(source, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, &dacl, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD rc = SetSecurityInfo(
      target, SE_FILE_OBJECT,
      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
      nullptr, dacl, nullptr);
  LocalFree(descriptor);
  return rc == ERROR_SUCCESS;
}

// Creates a new temporary file in `directory`; its name goes to `path`.
UniqueHandle CreateTemporary(const std::wstring& directory,
                             std::wstring* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = directory + L".nicktool-backup-" +
            std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(attempt) + L".tmp";
    // WRITE_DAC: the copy is given the source's access control list.
    UniqueHandle temp(
        CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, 0,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (temp.valid()) return temp;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  path->clear();
  return UniqueHandle();
}

// How a copy of the data went.
enum class DataCopy { kDone, kFailed, kInterrupted };

// Copies what is left of `from` to `to` from its start. When `interruptible`,
// a close of the console between two pieces stops it.
DataCopy CopyData(HANDLE from, HANDLE to, std::vector<char>& buffer,
                  bool interruptible) {
  int64_t offset = 0;
  while (true) {
    if (interruptible && EndRequested()) return DataCopy::kInterrupted;
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                  nullptr)) {
      return DataCopy::kFailed;
    }
    if (got == 0) return DataCopy::kDone;
    if (!WriteAll(to, buffer.data(), got, offset)) return DataCopy::kFailed;
    offset += got;
  }
}

bool MakeCopyBuffer(std::vector<char>* buffer) {
  constexpr size_t kBufferSize = 1 << 20;
  try {
    buffer->resize(kBufferSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Access refused: the directory or the file system will not have the
// temporary file or the move, though the target itself may be writable.
bool Refused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
         error == ERROR_NOT_SUPPORTED;
}

}  // namespace

int64_t WindowsFile::ReadAt(int64_t offset, char* buf, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<int64_t>(n - got, kMaxTransfer));
    OVERLAPPED at = At(offset + got);
    DWORD done = 0;
    if (!ReadFile(handle_.get(), buf + got, chunk, &done, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (done == 0) break;
    got += done;
  }
  return got;
}

bool WindowsFile::WriteAt(int64_t offset, const char* data, int64_t n) {
  return WriteAll(handle_.get(), data, n, offset);
}

int64_t WindowsFile::Size() {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_.get(), &size)) return -1;
  return size.QuadPart;
}

bool WindowsFile::Sync() { return FlushFileBuffers(handle_.get()) != FALSE; }

std::wstring WindowsPath(std::string_view typed) {
  return Cp437ToWide(NormalizeTypedPath(typed));
}

UniqueHandle OpenDiskFile(const std::wstring& name, OpenMode mode) {
  if (name.empty()) return UniqueHandle();
  DWORD access = GENERIC_READ;
  if (mode == OpenMode::kReadWrite) access = GENERIC_READ | GENERIC_WRITE;
  if (mode == OpenMode::kWriteOnly) access = GENERIC_WRITE;
  UniqueHandle file(CreateFileW(name.c_str(), access, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) {
    return UniqueHandle();
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!IdentifyFile(file.get(), &info) ||
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return UniqueHandle();
  }
  return file;
}

std::unique_ptr<File> OpenUserFile(std::string_view name, OpenMode mode) {
  UniqueHandle file = OpenDiskFile(WindowsPath(name), mode);
  if (!file.valid()) return nullptr;
  return std::make_unique<WindowsFile>(std::move(file));
}

std::optional<std::string> FindDiskFile(std::string_view name) {
  const std::string path = NormalizeTypedPath(name);
  const std::wstring wide = Cp437ToWide(path);
  if (wide.empty() ||
      GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return std::nullopt;
  }
  return path;
}

CopyResult CopyFileSafely(std::string_view from, std::string_view to) {
  std::vector<char> buffer;
  if (!MakeCopyBuffer(&buffer)) return CopyResult::kNoMemory;

  const std::wstring source_name = WindowsPath(from);
  const std::wstring target_name = WindowsPath(to);
  UniqueHandle source = OpenDiskFile(source_name, OpenMode::kReadOnly);
  BY_HANDLE_FILE_INFORMATION source_info;
  if (!source.valid() || !IdentifyFile(source.get(), &source_info)) {
    return CopyResult::kFailed;
  }
  if (SameName(source_name, target_name)) return CopyResult::kFailed;
  bool target_links_source = false;
  {
    // A target that is the source under another name (one link) is the
    // source itself; another hard link is replaced by the move below.
    UniqueHandle target(CreateFileW(target_name.c_str(), 0, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    BY_HANDLE_FILE_INFORMATION target_info;
    if (target.valid() && IdentifyFile(target.get(), &target_info)) {
      if ((target_info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return CopyResult::kFailed;
      }
      if (SameFile(source_info, target_info)) {
        if (source_info.nNumberOfLinks <= 1) return CopyResult::kFailed;
        target_links_source = true;
      }
    }
  }

  std::wstring temp_name;
  UniqueHandle temp = CreateTemporary(DirectoryOf(target_name), &temp_name);
  if (!temp.valid()) {
    return Refused(GetLastError()) ? CopyResult::kNotReplaced
                                   : CopyResult::kFailed;
  }
  bool ok = CopyAccessList(source.get(), temp.get());
  const DataCopy data =
      ok ? CopyData(source.get(), temp.get(), buffer, true) : DataCopy::kFailed;
  ok = data == DataCopy::kDone && FlushFileBuffers(temp.get()) != FALSE;
  ok = temp.Reset() && ok;
  // The source is closed before the move: a backup that is another link to
  // it could not be replaced while it is open without delete sharing.
  source.Reset();
  if (!ok) {
    DeleteFileW(temp_name.c_str());
    return data == DataCopy::kInterrupted ? CopyResult::kInterrupted
                                          : CopyResult::kFailed;
  }
  // A backup name that is another link to the user file cannot be replaced
  // while the user file is open (this run's editing lock holds it), but it
  // can be renamed: it goes aside first and is removed once the copy has
  // its name.
  const std::wstring aside_name = temp_name + L".old";
  if (target_links_source &&
      !MoveFileExW(target_name.c_str(), aside_name.c_str(),
                   MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp_name.c_str());
    return Refused(error) ? CopyResult::kNotReplaced : CopyResult::kFailed;
  }
  if (!MoveFileExW(temp_name.c_str(), target_name.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp_name.c_str());
    if (target_links_source) {
      MoveFileExW(aside_name.c_str(), target_name.c_str(),
                  MOVEFILE_WRITE_THROUGH);
    }
    return Refused(error) ? CopyResult::kNotReplaced : CopyResult::kFailed;
  }
  if (target_links_source) DeleteFileW(aside_name.c_str());
  return CopyResult::kCopied;
}

CopyResult CopyFileInPlace(std::string_view from, std::string_view to) {
  std::vector<char> buffer;
  if (!MakeCopyBuffer(&buffer)) return CopyResult::kNoMemory;
  UniqueHandle source = OpenDiskFile(WindowsPath(from), OpenMode::kReadOnly);
  BY_HANDLE_FILE_INFORMATION source_info;
  if (!source.valid() || !IdentifyFile(source.get(), &source_info)) {
    return CopyResult::kFailed;
  }
  // The reparse point itself, not what it points at, so a link is seen and
  // left alone.
  UniqueHandle target(CreateFileW(
      WindowsPath(to).c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC,
      kShareAll, nullptr, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION target_info;
  if (!target.valid() || GetFileType(target.get()) != FILE_TYPE_DISK ||
      !IdentifyFile(target.get(), &target_info) ||
      (target_info.dwFileAttributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE |
        FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      SameFile(source_info, target_info)) {
    return CopyResult::kFailed;
  }
  // No wider access than the user file has, before any data goes in.
  if (!CopyAccessList(source.get(), target.get())) return CopyResult::kFailed;
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(target.get(), start, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(target.get())) {
    return CopyResult::kFailed;
  }
  bool ok =
      CopyData(source.get(), target.get(), buffer, false) == DataCopy::kDone;
  ok = ok && FlushFileBuffers(target.get()) != FALSE;
  ok = target.Reset() && ok;
  return ok ? CopyResult::kCopied : CopyResult::kTargetLost;
}

LockResult LockDiskFile(std::string_view name, UniqueHandle* holder) {
  // Delete sharing too: the backup's move may replace a backup name that is
  // another link to this file while the lock is held.
  UniqueHandle file(CreateFileW(WindowsPath(name).c_str(), GENERIC_READ,
                                kShareAll | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) {
    return LockResult::kNotLocked;
  }
  OVERLAPPED at = At(static_cast<int64_t>(kLockOffset));
  if (!LockFileEx(file.get(),
                  LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                  &at)) {
    return GetLastError() == ERROR_LOCK_VIOLATION ? LockResult::kHeldByAnother
                                                  : LockResult::kNotLocked;
  }
  *holder = std::move(file);
  return LockResult::kLocked;
}

}  // namespace nicktool
