// SPDX-License-Identifier: MIT
// The copy of the user file's bytes, by the system where it can copy
// between the files, else through a buffer, and the copy into the existing
// backup file held as an entry and reopened from it.
#include "guard/backup_copy.h"

#include <memory>
#include <utility>

#include "console/run_failure.h"
#include "files/mount_rule.h"
#include "guard/backup_access.h"
#include "guard/temporary_file.h"

namespace nicktool {

namespace {

// Bytes the system is asked to copy at a time; between two pieces the copy
// looks for a termination signal.
constexpr int64_t kCopyPiece = int64_t{16} << 20;

// The end of a copy that went wrong after it began to change the older
// backup: emptied, so that no part of a copy passes for a whole one, and
// the run stops, since clearing now would leave the aliases nowhere.
BackupResult EmptyAndStop(ConsoleWriter& out, File& backup,
                          std::optional<IoError> failure) {
  EmptyFile(backup);
  (void)backup.Close();
  PrintRunFailure(out, "Illegal function call");
  return {.go_on = false, .failure = std::move(failure), .reported = true};
}

}  // namespace

DataCopy CopyWhole(Process& process, File& from, BackupFile& to,
                   std::span<char> buffer, Interruption interruption,
                   CopyProgress* progress) {
  int64_t& offset = progress->copied;
  const auto failed = [progress](IoError error) {
    progress->failure = std::move(error);
    return DataCopy::kFailed;
  };
  bool system_copies = true;
  while (true) {
    if (interruption == Interruption::kAllowed &&
        process.TerminationPending()) {
      return DataCopy::kInterrupted;
    }
    if (system_copies) {
      progress->began = true;
      Result<int64_t> done = to.CopyRangeFrom(from, offset, kCopyPiece);
      if (done.ok() && *done > 0) {
        offset += *done;
        continue;
      }
      if (done.ok()) return DataCopy::kDone;
      if (!done.Is(IoFault::kNotOffered)) return failed(done.error());
      system_copies = false;
    }
    Result<int64_t> got =
        from.ReadAt(offset, buffer.data(), static_cast<int64_t>(buffer.size()));
    if (!got.ok()) return failed(got.error());
    if (*got == 0) return DataCopy::kDone;
    progress->began = true;
    if (Status put = to.WriteAt(offset, buffer.data(), *got); !put.ok()) {
      return failed(put.error());
    }
    offset += *got;
  }
}

BackupResult CopyIntoExisting(FileSystem& files, const KeyWait& wait,
                              ConsoleWriter& out, Directory& directory,
                              const std::string& target, FoundFile& user_file,
                              const EntryInfo& source, std::span<char> buffer) {
  const LookedAt looked = OpenWithin(directory, target, files.CurrentUser());
  const std::unique_ptr<Entry>& entry = looked.entry;
  if (!entry) return {true, looked.error};
  const EntryInfo there = entry->Info();
  if (there.kind != EntryKind::kRegular || there.links != 1 ||
      there.id == source.id ||
      (there.owner != source.owner && there.owner != files.CurrentUser())) {
    return {true, there.error};
  }
  Result<std::unique_ptr<BackupFile>> reopened = entry->OpenAsBackupFile();
  if (!reopened.ok()) return {true, std::move(reopened.error())};
  const std::unique_ptr<BackupFile> backup = std::move(*reopened);
  if (Status ready = backup->PrepareForWrites(); !ready.ok()) {
    return {true, std::move(ready.error())};
  }
  if (!NoWiderThanAllowed(files, user_file, *backup, there)) return {true};
  const Result<int64_t> length = user_file.file->Size();
  if (!length.ok()) return {true, length.error()};
  if (Status reserved = backup->Reserve(*length);
      !reserved.ok() && !reserved.Is(IoFault::kNotOffered)) {
    return {true, std::move(reserved.error())};
  }
  CopyProgress progress;
  const DataCopy copied =
      CopyWhole(wait.process, *user_file.file, *backup, buffer,
                Interruption::kNotAllowed, &progress);
  // The length set, then the file synced.
  Status finished;
  if (copied == DataCopy::kDone) finished = backup->Truncate(progress.copied);
  if (copied == DataCopy::kDone && finished.ok()) finished = backup->Sync();
  if (copied == DataCopy::kDone && finished.ok()) {
    (void)backup->Close();
    return {.go_on = true, .fresh = true};
  }
  std::optional<IoError> failure = progress.failure;
  if (!finished.ok()) failure = finished.error();
  // Nothing was written yet: the older backup is as it was.
  if (copied != DataCopy::kDone && !progress.began) {
    return {true, std::move(failure)};
  }
  return EmptyAndStop(out, *backup, std::move(failure));
}

}  // namespace nicktool
