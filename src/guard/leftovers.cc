// SPDX-License-Identifier: MIT
// The clean-up of what killed runs left beside the backup: each name held
// as an entry, asked for its lock, and removed; emptied only where its name
// cannot be removed and it is a copy this run may take away.
#include "guard/leftovers.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/mount_rule.h"
#include "guard/backup.h"
#include "guard/backup_access.h"
#include "guard/temporary_file.h"
#include "platform/temporary_name.h"

namespace nicktool {

namespace {

// How the names of the temporary files of earlier versions of the program
// began: the copy, named after the user file's identity, and on Windows the
// older backup moved aside.
constexpr std::string_view kOlderForms[] = {".nicktool-backup-",
                                            ".nicktool-replaced-"};

// What the clean-up judges a leftover by.
struct Judge {
  FileSystem& files;
  FoundFile& user_file;
  EntryInfo user_info;  // from the user file's open handle
  int64_t running_user;
};

// What taking one name away came to: nothing was there, or it was
// removed, left to the run that holds it, or stays.
enum class Taken { kGone, kRemoved, kInUse, kStays };

bool OfAnOlderForm(std::string_view name) {
  for (const std::string_view form : kOlderForms) {
    if (name.size() > form.size() && name.starts_with(form)) return true;
  }
  return false;
}

// Empties the leftover held by `entry`, whose name could not be removed,
// where it is a copy of the records this run may take away: a regular
// file of one name, the running user's or the user file owner's, no more
// open than a backup of the user file would be, all judged from the handle
// held and the handle reopened from it for writing. Only from that handle:
// without one (no /proc) it stays as it is.
void EmptyWhereAllowed(Entry& entry, const Judge& judge) {
  const EntryInfo there = entry.Info();
  if (there.kind != EntryKind::kRegular || there.links != 1 ||
      (there.owner != judge.running_user &&
       there.owner != judge.user_info.owner)) {
    return;
  }
  const std::unique_ptr<File> writer =
      entry.OpenAsFile(OpenMode::kReadWrite).value_or(nullptr);
  if (writer == nullptr) return;
  if (writer->PrepareForWrites() &&
      NoWiderThanAllowed(judge.files, judge.user_file, *writer, there)) {
    EmptyFile(*writer);
  }
  (void)writer->Close();
}

// Takes the name `name` of `directory` away, unless another run holds the
// regular file there, it is a name of the user file, or it lies on a mount
// the run keeps out of (files/mount_rule.h).
Taken TakeAway(Directory& directory, const std::string& name,
               const Judge& judge) {
  const LookedAt looked = OpenWithin(directory, name, judge.running_user);
  if (looked.kept_out) return Taken::kStays;
  Entry* const entry = looked.entry.get();
  if (entry == nullptr) return Taken::kGone;
  const EntryInfo there = entry->Info();
  if (there.kind == EntryKind::kMissing || there.id == judge.user_info.id) {
    return Taken::kStays;
  }
  // Only a regular file is reopened, from the entry held, so that nothing
  // else sees an open; a run making its copy holds its lock. The handle
  // stays open through the removal, the lock with it.
  std::unique_ptr<File> asked;
  if (there.kind == EntryKind::kRegular) {
    asked = entry->OpenAsFile(OpenMode::kReadOnly).value_or(nullptr);
    if (asked != nullptr &&
        asked->LockForEditing().Is(IoFault::kHeldByAnother)) {
      return Taken::kInUse;
    }
  }
  // A name someone else put there is one they could have removed
  // themselves: removing it loses nothing of theirs, and a file it named
  // keeps its bytes for whoever holds it open.
  if (directory.Remove(name)) return Taken::kRemoved;
  EmptyWhereAllowed(*entry, judge);
  return Taken::kStays;
}

}  // namespace

TemporaryNameState RemoveLeftovers(FileSystem& files, FoundFile* user_file) {
  if (user_file == nullptr ||
      user_file->file->LockForEditing().Is(IoFault::kHeldByAnother)) {
    return TemporaryNameState::kFree;
  }
  const Judge judge{files, *user_file, user_file->file->Info(),
                    files.CurrentUser()};
  if (judge.user_info.kind != EntryKind::kRegular) {
    return TemporaryNameState::kFree;
  }
  Directory& directory = *user_file->directory;
  TemporaryNameState state = TemporaryNameState::kFree;
  bool removed = false;
  // Found by its name alone, so also where the directory's names cannot be
  // read, whatever became of the user file since the copy was made.
  if (const std::optional<std::string> backup = BackupNameOf(user_file->name)) {
    switch (TakeAway(directory, TemporaryNameOf(*backup), judge)) {
      case Taken::kRemoved:
        removed = true;
        break;
      case Taken::kGone:
        break;
      case Taken::kInUse:
        state = TemporaryNameState::kInUse;
        break;
      case Taken::kStays:
        state = TemporaryNameState::kStuck;
        break;
    }
    // While another run makes that backup, its older one may be aside.
    if (state != TemporaryNameState::kInUse) {
      removed |= TakeAway(directory, MovedAsideNameOf(*backup), judge) ==
                 Taken::kRemoved;
    }
  }
  if (const Result<std::vector<std::string>> names = directory.ReadNames();
      names.ok()) {
    for (const std::string& name : *names) {
      if (OfAnOlderForm(name)) {
        removed |= TakeAway(directory, name, judge) == Taken::kRemoved;
      }
    }
  }
  // A removal that a power cut could undo would bring the copy back: the
  // directory is synced, or, where it cannot be (one that may not be read),
  // the file system through the user file.
  if (removed && !directory.Sync()) (void)user_file->file->SyncFileSystem();
  return state;
}

}  // namespace nicktool
