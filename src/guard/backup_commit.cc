// SPDX-License-Identifier: MIT
// The fresh backup: a new file under the backup's one temporary name,
// locked, no more open than allowed, copied into and renamed over the
// backup's name; the copy into the existing backup where no new file can
// be had; and the end of a run that meets another making the same backup.
#include "guard/backup_commit.h"

#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "console/run_failure.h"
#include "guard/backup_access.h"
#include "guard/backup_copy.h"
#include "guard/edit_lock.h"
#include "guard/temporary_file.h"
#include "platform/temporary_name.h"

namespace nicktool {

namespace {

// The copy buffer, for where the system cannot copy between the files.
constexpr size_t kBufferSize = size_t{1} << 20;

// The end of a run that meets another run making a copy for the same
// backup: the in-use message names the backup; `met` is what told of the
// other run.
BackupResult InUse(FileSystem& files, ConsoleWriter& out,
                   std::string_view shown_user_path, const FoundFile& user_file,
                   IoError met) {
  PrintBackupInUse(files, out, shown_user_path, user_file.name);
  return {.go_on = false, .failure = std::move(met), .in_use = true};
}

}  // namespace

BackupResult CopyAndCommit(FileSystem& files, const KeyWait& wait,
                           ConsoleWriter& out, const Invocation& invocation,
                           FoundFile& user_file, TemporaryNameState temporary,
                           const std::string& derived,
                           const std::string& target, const EntryInfo& source) {
  Directory& directory = *user_file.directory;
  // Before any file is made: no buffer means no copy at all. Its bytes are
  // not cleared: where the kernel does the copying they are never touched.
  const std::unique_ptr<char[]> memory =
      std::make_unique_for_overwrite<char[]>(kBufferSize);
  const std::span<char> buffer(memory.get(), kBufferSize);

  // What the clean-up could not take away (a name it may not remove, or one
  // on a mount it keeps out of) keeps the name as a refusal does, and is
  // not touched again.
  if (temporary == TemporaryNameState::kStuck) {
    return CopyIntoExisting(files, wait, out, directory, target, user_file,
                            source, buffer);
  }
  const std::string temporary_name = TemporaryNameOf(derived);
  Result<std::unique_ptr<BackupFile>> made =
      directory.CreateNew(temporary_name);
  if (made.Is(IoFault::kRefused)) {
    return CopyIntoExisting(files, wait, out, directory, target, user_file,
                            source, buffer);
  }
  // Taken again since the clean-up: another run is making this backup.
  if (made.Is(IoFault::kExists)) {
    return InUse(files, out, invocation.user_file.shown, user_file,
                 std::move(made.error()));
  }
  if (!made.ok()) return {true, std::move(made.error())};
  // Locked before its first byte, so that another run for the same backup
  // (of USER.OLD beside USER.BBS, say) leaves it alone. One that took the
  // lock first is about to take the name away: the file is left to it.
  if (Status locked = (*made)->LockForEditing();
      locked.Is(IoFault::kHeldByAnother)) {
    (void)(*made)->Close();
    return InUse(files, out, invocation.user_file.shown, user_file,
                 std::move(locked.error()));
  }
  // From here on a copy that is not committed is discarded on the way out.
  TemporaryFile temp(directory, temporary_name, std::move(*made));
  CopyProgress progress;
  Status narrowed = NarrowAccess(files, user_file, temp.file());
  if (!narrowed.ok()) return {true, std::move(narrowed.error())};
  const DataCopy copied = CopyWhole(wait.process, *user_file.file, temp.file(),
                                    buffer, Interruption::kAllowed, &progress);
  if (copied != DataCopy::kDone) {
    return {copied != DataCopy::kInterrupted, std::move(progress.failure)};
  }
  // The older backup's name becomes the new copy's, on disk before the
  // first edit.
  switch (temp.Commit(target, files.CurrentUser())) {
    case CommitResult::kDone:
      return {.go_on = true, .fresh = true};
    case CommitResult::kNotRenamed:  // as silent as any failed copy
      return {true, temp.failure()};
    case CommitResult::kNotDurable:
      break;
  }
  PrintRunFailure(out, "Illegal function call");
  return {.go_on = false, .failure = temp.failure(), .reported = true};
}

}  // namespace nicktool
