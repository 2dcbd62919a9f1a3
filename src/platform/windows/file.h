// SPDX-License-Identifier: MIT
// Files on Windows, through handles: reads and writes at 64-bit offsets,
// the editing lock, the access list read; and what a handle says of its
// file. The file a backup writes is backup_file.h's.
#ifndef NICKTOOL_PLATFORM_WINDOWS_FILE_H_
#define NICKTOOL_PLATFORM_WINDOWS_FILE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "platform/windows/file_api.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

// A user file's sharing: a board may open it in any way beside this run,
// and another name of it may be replaced while it is open.
inline constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The error of the call `op` (on `path`, for a directory's call) that
// failed just now, as GetLastError tells it.
IoError LastError(IoOp op, std::string_view path = {});

// What the system (`api`) says of the open `handle`; a reparse point that
// is a link counts as kSymlink when `follow` is kNoFollow (it was opened
// without following it). kMissing, with the error, where it cannot be read.
EntryInfo HandleInfo(HANDLE handle, Follow follow,
                     FileApi& api = SystemFileApi());

// Whether the volume `handle`'s file lies on keeps no access lists (a FAT
// volume, say); false where it keeps them or the volume cannot be asked.
bool KeepsNoAccessLists(HANDLE handle);

// An open disk file. A user file is opened for reading only, sharing
// reading, writing and deletion, so that a board's own opens of it (and
// the replacement of another name of it) still succeed while this run
// holds it; PrepareForWrites() asks for writing just before the scan.
class WindowsFile : public virtual File {
 public:
  // Takes ownership of `handle`, an open disk file; `writable` says whether
  // it was opened for writing. Never fails.
  WindowsFile(UniqueHandle handle, bool writable)
      : handle_(std::move(handle)), writable_(writable) {}

  Result<int64_t> ReadAt(int64_t offset, char* buf, int64_t n) override;
  Status WriteAt(int64_t offset, const char* data, int64_t n) override;
  Result<int64_t> Size() override;
  Status Truncate(int64_t length) override;
  Status Sync() override;
  EntryInfo Info() override;
  // One byte far past any data is locked, so a board's reads, writes and
  // record locks of the file never meet it.
  Status LockForEditing() override;
  // Reopens a read-only handle for reading and writing (ReOpenFile, the
  // same sharing) and does its reads and writes through that; the first
  // handle stays open, since the editing lock belongs to it. Where the
  // reopen is refused the file stays read-only, writes fail, and so does
  // this.
  Status PrepareForWrites() override;
  // The discretionary list's bytes; none where the list is null (which
  // lets everyone in) or the volume keeps no lists.
  Result<StoredAccessList> ReadStoredAccessList() override;
  // The file's own buffers: Windows has no sync of a whole volume for a
  // program that is not an administrator.
  Status SyncFileSystem() override { return Sync(); }
  Status Close() override;

 protected:
  // The handle opened first, which holds the lock; and the one reads and
  // writes go through.
  HANDLE held() const { return handle_.get(); }
  HANDLE io() const {
    return reopened_.valid() ? reopened_.get() : handle_.get();
  }

 private:
  UniqueHandle handle_;    // the handle opened first, holding the lock
  UniqueHandle reopened_;  // for reading and writing, after PrepareForWrites
  bool writable_ = false;  // some handle was opened for writing
  bool locked_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_FILE_H_
