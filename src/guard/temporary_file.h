// SPDX-License-Identifier: MIT
// The backup's copy while it is made: a file of a name of its own beside
// the backup's, which takes the backup's name only when committed and is
// otherwise emptied and taken away when it goes.
#ifndef NICKTOOL_GUARD_TEMPORARY_FILE_H_
#define NICKTOOL_GUARD_TEMPORARY_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace nicktool {

// Empties `file` through its handle and, where that went, syncs it, so
// that no part of a copy of the records stays in it, even where its name
// cannot be removed.
void EmptyFile(File& file);

// How a commit went.
enum class CommitResult {
  kDone,        // the copy has the target's name, and that is on disk
  kNotRenamed,  // the copy could not be synced or renamed, or its name is
                // no longer the copy's: the target is as it was, and the
                // copy is discarded when it goes
  kNotDurable,  // the copy has the target's name, but the rename could not
                // be made durable
};

// A temporary file, held open under `name` in `directory`, discarded when
// it goes unless committed: emptied (EmptyFile), closed, and its name removed,
// or only emptied where the directory refuses the removal (or there is no
// memory left to ask for it), or where the name was found taken by another
// file at the commit. Every uncommitted copy this run made is discarded this
// one way.
class TemporaryFile final {
 public:
  // Holds `file` (null: nothing is held, and nothing done), the directory
  // outliving this.
  TemporaryFile(Directory& directory, std::string name,
                std::unique_ptr<BackupFile> file);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // The file held; only until a Commit that renamed it.
  BackupFile& file() { return *file_; }

  // Syncs the file, makes sure its name is still this file (device and
  // inode, not followed), renames it over `target` (a name in the same
  // directory; whatever it named is replaced in one step) and makes the
  // rename durable: the directory synced, or where it cannot be (held only
  // to be passed through), the file system the file lies on, through the
  // file's own handle. The file is then closed and no longer discarded. On
  // kNotRenamed nothing changed and the file is still held, to be discarded
  // (its name left alone where another file has it).
  // The name is looked at only as far as the mount rule lets a run of
  // `running_user` look (files/mount_rule.h).
  [[nodiscard]] CommitResult Commit(std::string_view target,
                                    int64_t running_user);

  // Where the last Commit went otherwise for a call to the system that
  // failed (a sync, the rename, or the sync that makes it durable), that
  // call's error.
  const std::optional<IoError>& failure() const { return failure_; }

 private:
  Directory& directory_;
  std::string name_;
  // Null once committed or when none was held.
  std::unique_ptr<BackupFile> file_;
  bool name_lost_ = false;  // another file was found under `name_`
  std::optional<IoError> failure_;
};

}  // namespace nicktool

#endif  // NICKTOOL_GUARD_TEMPORARY_FILE_H_
