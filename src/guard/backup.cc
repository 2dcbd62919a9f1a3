// SPDX-License-Identifier: MIT
// The backup copy: the name rule and its refusals, then the copy itself,
// made by the program through the handles of the user file and its
// directory: what may be replaced, the copy's access, the safe replacement
// and, where the directory refuses a new file, the copy into the existing
// backup.
#include "guard/backup.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "console/run_failure.h"
#include "files/mount_rule.h"
#include "files/path_rules.h"
#include "guard/backup_access.h"
#include "guard/edit_lock.h"
#include "guard/temporary_file.h"
#include "platform/temporary_name.h"

namespace nicktool {

namespace {

// The longest copy command that could be run.
constexpr size_t kMaxCommand = 124;
// Characters cut from the end of a name for its backup's name: ".BBS".
constexpr size_t kCutFromName = 4;
// Characters the copy command cuts from the end of the path as typed: the
// blank and ".BBS".
constexpr size_t kCutFromCommandPath = kCutFromName + 1;
// Bytes the system is asked to copy at a time; between two pieces the copy
// looks for a termination signal.
constexpr int64_t kCopyPiece = int64_t{16} << 20;
// The copy buffer, for where the system cannot copy between the files.
constexpr size_t kBufferSize = size_t{1} << 20;

// How a copy of the data went.
enum class DataCopy { kDone, kFailed, kInterrupted };

// Whether a termination signal may cut a copy short.
enum class Interruption { kAllowed, kNotAllowed };

// How far a copy came: the bytes copied, and whether a write (or the
// system's copy) was ever tried, which may have changed the target; and
// where it failed, the error of the call that failed.
struct CopyProgress {
  int64_t copied = 0;
  bool began = false;
  std::optional<IoError> failure = std::nullopt;
};

// The length of the last name of a path (as the system takes it,
// CommandPath::system) as the system opens it: its last name (PathNames:
// "." where it ends in a separator), less the root where the path has no
// separator ("C:DB" on Windows), trimmed as the system trims a last name
// unless its root keeps names as typed.
size_t LastNameLength(FileSystem& files, std::string_view path) {
  const std::vector<std::string> names = PathNames(path);
  std::string_view last = names.empty() ? "" : std::string_view(names.back());
  if (path.find('/') == std::string::npos) {
    last.remove_prefix(std::min(files.RootLength(last), last.size()));
  }
  return files
      .SpelledAsOpened(
          last, files.NamesAsTyped(path) ? NamePlace::kAsIs : NamePlace::kLast)
      .size();
}

// Copies the whole of `from` into `to` from its first byte on, over
// whatever `to` held there; `*progress` says how far it came.
DataCopy CopyWhole(Process& process, File& from, File& to,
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

// Whether the copy may take the place of what `target` names now: nothing,
// a file or a link, but never the user file itself, nor an entry that the
// directory lists by another name (on Windows, the file whose short name
// `target` is). A second name of the user file (a hard link) may go, as
// long as the user file keeps the name it was found by: so a target of the
// user file's identity is replaced only when it is not that name (a user
// file named like its own backup, X.BAK, keeps it however many names it
// has). Both names are looked at only as far as the mount rule lets the
// run look (files/mount_rule.h): a name on a mount kept out is never
// replaced.
bool MayReplace(Directory& directory, const std::string& target,
                const std::string& user_name, const EntryInfo& user_info,
                int64_t running_user) {
  const LookedAt looked = OpenWithin(directory, target, running_user);
  if (looked.kept_out) return false;
  const EntryInfo there = looked.entry ? looked.entry->Info() : EntryInfo{};
  if (there.kind == EntryKind::kMissing) return true;
  if (!EqualIgnoringCase(looked.entry->OwnName().value_or(""), target)) {
    return false;
  }
  if (there.kind == EntryKind::kSymlink) return true;
  if (there.kind != EntryKind::kRegular) return false;
  if (there.id != user_info.id) return true;
  if (user_info.links < 2 || EqualIgnoringCase(target, user_name)) return false;
  const std::optional<EntryInfo> own =
      LookWithin(directory, user_name, running_user);
  return own && own->kind == EntryKind::kRegular && own->id == user_info.id;
}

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

// The copy into the existing backup file itself, for a directory that
// refuses a new file. The name is held as an entry and the file reopened
// from it, never opened by its name, so that nothing exchanged with the
// name meanwhile (a pipe) sees an open; without a way to reopen it (no
// /proc) there is no copy. Only a plain file of one name, not the user
// file, owned by the user file's owner or the running user and already no
// more open than a new backup would be is written: a reader may hold it
// open, and what its access let in cannot be taken back. Its space is set
// aside first where the system can, so a full disk leaves it as it was;
// then the copy goes over the old content, the length is set and the file
// synced. Ends the run when the copy failed after it began to change the
// older backup (emptied, and the report printed).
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
  Result<std::unique_ptr<File>> reopened =
      entry->OpenAsFile(OpenMode::kReadWrite);
  if (!reopened.ok()) return {true, std::move(reopened.error())};
  const std::unique_ptr<File> backup = std::move(*reopened);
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

// The end of a run that meets another run making a copy for the same
// backup: the in-use message names the backup; `met` is what told of the
// other run.
BackupResult InUse(FileSystem& files, ConsoleWriter& out,
                   std::string_view shown_user_path, const FoundFile& user_file,
                   IoError met) {
  PrintBackupInUse(files, out, shown_user_path, user_file.name);
  return {.go_on = false, .failure = std::move(met), .in_use = true};
}

// The copy made under the temporary name and committed over `target`, or,
// where that cannot be had, made into the existing backup at `target`;
// MakeBackup's answer but for the failure's path.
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
  Result<std::unique_ptr<File>> made = directory.CreateNew(temporary_name);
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

}  // namespace

std::optional<std::string> BackupNameOf(std::string_view name) {
  if (name.size() < kCutFromName) return std::nullopt;
  std::string backup(name.substr(0, name.size() - kCutFromName));
  backup += ".BAK";
  return backup;
}

std::optional<std::string> BackupCommand(std::string_view path,
                                         size_t blanks_after_path) {
  std::string typed(path);
  typed.append(blanks_after_path, ' ');
  if (typed.size() < kCutFromCommandPath) return std::nullopt;
  std::string command = "COPY ";
  command += typed;
  command.append(typed, 0, typed.size() - kCutFromCommandPath);
  command += ".BAK >NUL";
  return command;
}

bool BackupRefused(FileSystem& files, ConsoleWriter& out,
                   const Invocation& invocation) {
  const std::optional<std::string> command = BackupCommand(
      invocation.user_file.shown, invocation.user_file.blanks_after);
  // A last name shorter than four characters would give a backup name in
  // another directory.
  if (!command ||
      LastNameLength(files, invocation.user_file.system) < kCutFromName ||
      command->size() > kMaxCommand) {
    PrintRunFailure(out, "Illegal function call");
    return true;
  }
  return false;
}

BackupResult MakeBackup(FileSystem& files, const KeyWait& wait,
                        ConsoleWriter& out, const Invocation& invocation,
                        FoundFile* user_file, TemporaryNameState temporary) {
  out.Flush();
  // Where no user file was found there is nothing to copy, and the copy
  // fails as silently as any other.
  if (user_file == nullptr) return {true};
  const std::optional<std::string> derived = BackupNameOf(user_file->name);
  if (!derived) return {true};
  Directory& directory = *user_file->directory;
  const std::string target =
      NameToUse(directory, *derived, user_file->directory_shared);
  const EntryInfo source = user_file->file->Info();
  BackupResult made{true, source.error};
  if (!target.empty() && source.kind == EntryKind::kRegular &&
      MayReplace(directory, target, user_file->name, source,
                 files.CurrentUser())) {
    made = CopyAndCommit(files, wait, out, invocation, *user_file, temporary,
                         *derived, target, source);
  }
  made.path = PathBeside(files, invocation.user_file.typed,
                         target.empty() ? *derived : target);
  if (made.failure) made.failure->path = made.path;
  return made;
}

std::string PathBeside(FileSystem& files, std::string_view path,
                       std::string_view name) {
  const size_t cut = path.find_last_of("/\\");
  std::string beside(
      cut != std::string_view::npos
          ? path.substr(0, cut + 1)
          : path.substr(0, std::min(files.RootLength(path), path.size())));
  beside += name;
  return beside;
}

}  // namespace nicktool
