// SPDX-License-Identifier: MIT
// Files on Windows, through handles: reads and writes at 64-bit offsets,
// the editing lock, access lists; and what a handle says of its file.
#ifndef NICKTOOL_PLATFORM_WINDOWS_FILE_H_
#define NICKTOOL_PLATFORM_WINDOWS_FILE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

// A user file's sharing: a board may open it in any way beside this run,
// and another name of it may be replaced while it is open.
inline constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The error of the call `op` (on `path`, for a directory's call) that
// failed just now, as GetLastError tells it.
IoError LastError(IoOp op, std::string_view path = {});

// What the system says of the open `handle`; a reparse point that is a
// link counts as kSymlink when `follow` is kNoFollow (it was opened
// without following it). kMissing, with the error, where it cannot be read.
EntryInfo HandleInfo(HANDLE handle, Follow follow);

// Whether the discretionary lists `a` and `b` (null: none at all, which
// lets everyone in) grant and deny the same rights to the same accounts in
// the same order; whether an entry was inherited does not count.
bool SameAccessEntries(PACL a, PACL b);

// An open disk file. A user file is opened for reading only, sharing
// reading, writing and deletion, so that a board's own opens of it (and
// the replacement of another name of it) still succeed while this run
// holds it; PrepareForWrites() asks for writing just before the scan.
class WindowsFile final : public File {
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
  // Windows numbers no owners and keeps no permission bits: accepted, and
  // nothing done.
  Status SetOwner(int64_t) override { return {}; }
  Status SetGroup(int64_t) override { return {}; }
  Status SetMode(uint32_t) override { return {}; }
  // The source's discretionary access list, protected from inheritance.
  // kNone where the source's volume keeps no access lists or the source has
  // none; this file then keeps its own, which is never wider than no list
  // at all.
  Result<AccessListCopy> CopyAccessListFrom(File& source) override;
  // kSame where the two discretionary lists grant and deny the same rights
  // to the same accounts in the same order (whether an entry was inherited
  // aside); kNone only on a volume that keeps no lists. No list at all
  // lets everyone in, so it is kOther unless the source has none either.
  Result<AccessListMatch> MatchAccessList(File& source) override;
  // The allocation size: only ever grown, since a smaller one would cut
  // the file.
  Status Reserve(int64_t length) override;
  // The file's own buffers: Windows has no sync of a whole volume for a
  // program that is not an administrator.
  Status SyncFileSystem() override { return Sync(); }
  // Windows offers no copy between two open handles: kNotOffered.
  Result<int64_t> CopyRangeFrom(File&, int64_t, int64_t) override {
    return IoError{.op = IoOp::kCopy, .fault = IoFault::kNotOffered};
  }
  Status Close() override;

 private:
  // The handle reads and writes go through.
  HANDLE io() const {
    return reopened_.valid() ? reopened_.get() : handle_.get();
  }

  UniqueHandle handle_;    // the handle opened first, holding the lock
  UniqueHandle reopened_;  // for reading and writing, after PrepareForWrites
  bool writable_ = false;  // some handle was opened for writing
  bool locked_ = false;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_FILE_H_
