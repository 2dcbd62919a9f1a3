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

#include "console/run_failure.h"
#include "platform/path_rules.h"

namespace nicktool {

namespace {

// The longest copy command that could be run.
constexpr size_t kMaxCommand = 124;
// Characters cut from the end of the path: the blank and ".BBS".
constexpr size_t kCutFromPath = 5;
// The shortest last name a backup name can be made from.
constexpr size_t kShortestName = kCutFromPath - 1;
// Bytes the system is asked to copy at a time; between two pieces the copy
// looks for a termination signal.
constexpr int64_t kCopyPiece = int64_t{16} << 20;
// The copy buffer, for where the system cannot copy between the files.
constexpr size_t kBufferSize = size_t{1} << 20;

// How a copy of the data went.
enum class DataCopy { kDone, kFailed, kInterrupted };

// Whether a termination signal may cut a copy short.
enum class Interruption { kAllowed, kNotAllowed };

// The length of the last name of a typed path as the system opens it: what
// follows its root and its last separator, trailing blanks dropped.
size_t LastNameLength(System& system, std::string_view typed) {
  const std::string path = NormalizeTypedPath(typed);
  std::string_view rest = path;
  const size_t cut = rest.rfind('/');
  if (cut != std::string_view::npos) {
    rest.remove_prefix(cut + 1);
  } else {
    // A drive with no separator after it ("C:DB" on Windows).
    rest.remove_prefix(std::min(system.RootLength(rest), rest.size()));
  }
  return system.SpelledAsOpened(rest).size();
}

// Copies the whole of `from` into the empty file `to`.
DataCopy CopyWhole(System& system, File& from, File& to,
                   std::span<char> buffer, Interruption interruption) {
  int64_t offset = 0;
  bool system_copies = true;
  while (true) {
    if (interruption == Interruption::kAllowed &&
        system.TerminationPending()) {
      return DataCopy::kInterrupted;
    }
    if (system_copies) {
      const int64_t done = to.CopyRangeFrom(from, offset, kCopyPiece);
      if (done > 0) {
        offset += done;
        continue;
      }
      if (done == 0) return DataCopy::kDone;
      if (done != kCopyNotOffered) return DataCopy::kFailed;
      system_copies = false;
    }
    const int64_t got =
        from.ReadAt(offset, buffer.data(), static_cast<int64_t>(buffer.size()));
    if (got < 0) return DataCopy::kFailed;
    if (got == 0) return DataCopy::kDone;
    if (to.WriteAt(offset, buffer.data(), got) != got) return DataCopy::kFailed;
    offset += got;
  }
}

// Gives `copy`, before a byte of the user file goes into it, access no
// wider than the user file's: its owner where the running user may give
// it, its group where that may be set (else the group gets no rights), its
// access list (else only the owner keeps rights), and its permission bits.
// What the copy has already is not set again. False when the copy cannot
// be made so private.
bool NarrowAccess(File& user_file, const EntryInfo& user, File& copy) {
  const EntryInfo now = copy.Info();
  if (now.kind == EntryKind::kMissing) return false;
  uint32_t mode = user.mode & 0777;
  // Only the superuser may give a file away; the copy otherwise stays the
  // running user's, who can read the user file anyway.
  if (now.owner != user.owner) (void)copy.SetOwner(user.owner);
  if (now.group != user.group && !copy.SetGroup(user.group)) {
    mode &= ~uint32_t{0070};
  }
  if (copy.CopyAccessListFrom(user_file) == AccessListCopy::kFailed) {
    mode &= 0700;
  }
  return mode == now.mode || copy.SetMode(mode);
}

// Whether the copy may take the place of what `target` names now: nothing,
// a file or a link, but never the user file itself. A second name of the
// user file (a hard link) may go, as long as the user file keeps the name
// it was found by.
bool MayReplace(Directory& directory, const std::string& target,
                const std::string& user_name, const EntryInfo& user) {
  const EntryInfo there = directory.Lookup(target, Follow::kNoFollow);
  if (there.kind == EntryKind::kMissing || there.kind == EntryKind::kSymlink) {
    return true;
  }
  if (there.kind != EntryKind::kRegular) return false;
  if (there.id != user.id) return true;
  const EntryInfo own = directory.Lookup(user_name, Follow::kNoFollow);
  return user.links >= 2 && !EqualIgnoringCase(target, user_name) &&
         own.kind == EntryKind::kRegular && own.id == user.id;
}

// Takes a temporary file away after a failed copy. Where its name cannot be
// removed (a directory that refuses removals), it is emptied, so that no
// copy of the user file is left lying there.
void DiscardTemporary(Directory& directory, const NewFile& temp) {
  if (directory.Remove(temp.name)) return;
  if (std::unique_ptr<File> left = directory.OpenForOverwrite(temp.name)) {
    if (left->Truncate(0)) (void)left->Sync();
    (void)left->Close();
  }
}

// The copy into the existing backup file itself, for a directory that
// refuses a new file. Only a plain file of one name, not the user file and
// owned by the user file's owner or the running user, is written, and only
// once it is as private as the user file. Returns false when the copy
// failed after the earlier backup was emptied (the report is printed).
bool CopyIntoExisting(System& system, ConsoleWriter& out, Directory& directory,
                      const std::string& target, File& user_file,
                      const EntryInfo& user, std::span<char> buffer) {
  std::unique_ptr<File> backup = directory.OpenForOverwrite(target);
  if (!backup) return true;
  const EntryInfo there = backup->Info();
  if (there.kind != EntryKind::kRegular || there.links != 1 ||
      there.id == user.id ||
      (there.owner != user.owner && there.owner != system.CurrentUser())) {
    return true;
  }
  if (!NarrowAccess(user_file, user, *backup) || !backup->Truncate(0)) {
    return true;
  }
  // From here on the earlier backup is gone unless the copy completes.
  bool copied = CopyWhole(system, user_file, *backup, buffer,
                          Interruption::kNotAllowed) == DataCopy::kDone &&
                backup->Sync();
  copied = backup->Close() && copied;
  if (copied) return true;
  // The earlier backup is gone and there is no new one: clearing now would
  // leave the aliases nowhere.
  ReportRunFailure(system, out, "Illegal function call");
  return false;
}

}  // namespace

std::optional<std::string> BackupName(std::string_view user_file_path) {
  if (user_file_path.size() < kCutFromPath) return std::nullopt;
  std::string name(
      user_file_path.substr(0, user_file_path.size() - kCutFromPath));
  name += ".BAK";
  return name;
}

std::string BackupCommand(std::string_view user_file_path,
                          std::string_view backup_name) {
  std::string command = "COPY ";
  command += user_file_path;
  command += backup_name;
  command += " >NUL";
  return command;
}

bool BackupRefused(System& system, ConsoleWriter& out, const Invocation& call) {
  if (!call.option.makes_backup) return false;
  const std::optional<std::string> target = BackupName(call.user_file_path);
  // A last name shorter than four characters would give a backup name in
  // another directory.
  if (!target ||
      LastNameLength(system, call.user_file_path) < kShortestName ||
      BackupCommand(call.user_file_path, *target).size() > kMaxCommand) {
    ReportRunFailure(system, out, "Illegal function call");
    return true;
  }
  return false;
}

bool MakeBackup(System& system, ConsoleWriter& out, const Invocation& call,
                FoundFile* user) {
  if (!call.option.makes_backup) return true;
  out.Flush();
  // Where no user file was found there is nothing to copy, and the copy
  // fails as silently as any other.
  if (user == nullptr) return true;
  const std::optional<std::string> derived = BackupName(user->name + " ");
  if (!derived) return true;
  Directory& directory = *user->directory;
  File& user_file = *user->file;
  const std::string target =
      NameToUse(directory, *derived, system.CurrentUser());
  const EntryInfo source = user_file.Info();
  if (target.empty() || source.kind != EntryKind::kRegular ||
      !MayReplace(directory, target, user->name, source)) {
    return true;
  }
  // Before any file is made: no buffer means no copy at all. Its bytes are
  // not cleared: where the kernel does the copying they are never touched.
  const std::unique_ptr<char[]> memory =
      std::make_unique_for_overwrite<char[]>(kBufferSize);
  const std::span<char> buffer(memory.get(), kBufferSize);

  NewFile temp = directory.CreateTemporary();
  if (temp.result == Creation::kRefused) {
    return CopyIntoExisting(system, out, directory, target, user_file, source,
                            buffer);
  }
  if (temp.result != Creation::kCreated) return true;
  DataCopy copied = NarrowAccess(user_file, source, *temp.file)
                        ? CopyWhole(system, user_file, *temp.file, buffer,
                                    Interruption::kAllowed)
                        : DataCopy::kFailed;
  if (copied == DataCopy::kDone && !temp.file->Sync()) {
    copied = DataCopy::kFailed;
  }
  if (copied != DataCopy::kDone) {
    // Emptied while still open, in case its name cannot be removed.
    (void)temp.file->Truncate(0);
    (void)temp.file->Close();
    (void)directory.Remove(temp.name);
    return copied != DataCopy::kInterrupted;
  }
  if (!temp.file->Close() || !directory.Rename(temp.name, target)) {
    // A rename refused here (the backup name became a directory, say) is
    // not a reason to write into whatever the name now is.
    DiscardTemporary(directory, temp);
    return true;
  }
  (void)directory.Sync();
  return true;
}

}  // namespace nicktool
