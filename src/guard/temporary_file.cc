// SPDX-License-Identifier: MIT
// The temporary file's commit and its one discard path.
#include "guard/temporary_file.h"

#include <new>
#include <optional>
#include <utility>

#include "files/mount_rule.h"

namespace nicktool {

void EmptyFile(File& file) {
  if (file.Truncate(0)) (void)file.Sync();
}

TemporaryFile::TemporaryFile(Directory& directory, std::string name,
                             std::unique_ptr<BackupFile> file)
    : directory_(directory), name_(std::move(name)), file_(std::move(file)) {}

TemporaryFile::~TemporaryFile() {
  if (file_ == nullptr) return;
  // Emptied first, so that nothing of the records is left lying there
  // where the name cannot be removed; closed before the removal, which
  // Windows refuses for a file held open.
  EmptyFile(*file_);
  (void)file_->Close();
  file_.reset();
  // A name another file has taken is not this copy's to remove.
  if (name_lost_) return;
  // Asking for the removal may need memory (the name made into the
  // system's form); without it the emptied file stays, as where the
  // removal is refused, for the next writing run to take away.
  try {
    (void)directory_.Remove(name_);
  } catch (const std::bad_alloc&) {
  }
}

CommitResult TemporaryFile::Commit(std::string_view target,
                                   int64_t running_user) {
  failure_.reset();
  if (Status synced = file_->Sync(); !synced.ok()) {
    failure_ = std::move(synced.error());
    return CommitResult::kNotRenamed;
  }
  // Whatever took the name meanwhile is not the copy, and is never renamed
  // over the target.
  const std::optional<EntryInfo> named =
      LookWithin(directory_, name_, running_user);
  if (!named || named->kind != EntryKind::kRegular ||
      named->id != file_->Info().id) {
    name_lost_ = true;
    return CommitResult::kNotRenamed;
  }
  // A rename refused (the target became a directory, say) is not a reason
  // to write into whatever the name now is.
  if (Status renamed = directory_.Rename(name_, target); !renamed.ok()) {
    failure_ = std::move(renamed.error());
    return CommitResult::kNotRenamed;
  }
  // The older file's name is the copy's now: before anything relies on
  // that, it must be on disk. Where neither sync can be had, the file
  // system's answer is the one told.
  Status durable = directory_.Sync();
  if (!durable.ok()) durable = file_->SyncFileSystem();
  if (!durable.ok()) failure_ = std::move(durable.error());
  (void)file_->Close();
  file_.reset();
  return durable.ok() ? CommitResult::kDone : CommitResult::kNotDurable;
}

}  // namespace nicktool
