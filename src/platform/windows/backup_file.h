// SPDX-License-Identifier: MIT
// The file a backup writes on Windows: a Windows file that is also given
// the user file's access list and has its allocation size set aside.
// Windows numbers no owners and keeps no permission bits, and copies
// between no two handles.
#ifndef NICKTOOL_PLATFORM_WINDOWS_BACKUP_FILE_H_
#define NICKTOOL_PLATFORM_WINDOWS_BACKUP_FILE_H_

#include <cstdint>
#include <utility>

#include "platform/backup_file.h"
#include "platform/windows/file.h"
#include "platform/windows/file_api.h"
#include "platform/windows/unique_handle.h"

namespace nicktool {

// Whether the discretionary lists `a` and `b` (null: none at all, which
// lets everyone in) grant and deny the same rights to the same accounts in
// the same order; whether an entry was inherited does not count.
bool SameAccessEntries(PACL a, PACL b);

class WindowsBackupFile final : public WindowsFile, public BackupFile {
 public:
  // Takes ownership of `handle` (see WindowsFile); its access list is set
  // through `api`.
  WindowsBackupFile(UniqueHandle handle, bool writable, FileApi& api)
      : WindowsFile(std::move(handle), writable), api_(api) {}

  // Accepted, and nothing done.
  Status SetOwner(int64_t) override { return {}; }
  Status SetGroup(int64_t) override { return {}; }
  Status SetMode(uint32_t) override { return {}; }
  // The source's discretionary list, protected from inheritance. kNone
  // where the source has none (a null list, or a volume that keeps none);
  // this file then keeps its own, which is never wider than no list at
  // all.
  Result<AccessListCopy> CopyAccessList(
      const StoredAccessList& source) override;
  // kSame where the two discretionary lists grant and deny the same rights
  // to the same accounts in the same order (whether an entry was inherited
  // aside); kNone only on a volume that keeps no lists. No list at all
  // lets everyone in, so it is kOther unless the source has none either.
  Result<AccessListMatch> MatchAccessList(
      const StoredAccessList& source) override;
  // The allocation size: only ever grown, since a smaller one would cut
  // the file.
  Status Reserve(int64_t length) override;
  // Windows offers no copy between two open handles: kNotOffered.
  Result<int64_t> CopyRangeFrom(File&, int64_t offset, int64_t) override {
    return IoError{
        .op = IoOp::kCopy, .fault = IoFault::kNotOffered, .offset = offset};
  }

 private:
  FileApi& api_;
};

}  // namespace nicktool

#endif  // NICKTOOL_PLATFORM_WINDOWS_BACKUP_FILE_H_
