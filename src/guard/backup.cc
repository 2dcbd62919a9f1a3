// SPDX-License-Identifier: MIT
// The backup: the name rule and its refusals, what the copy may replace,
// and MakeBackup, which hands the copy itself to guard/backup_commit.h
// (made through the handles of the user file and its directory).
#include "guard/backup.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "console/run_failure.h"
#include "files/mount_rule.h"
#include "files/path_rules.h"
#include "guard/backup_commit.h"

namespace nicktool {

namespace {

// The longest copy command that could be run.
constexpr size_t kMaxCommand = 124;
// Characters cut from the end of a name for its backup's name: ".BBS".
constexpr size_t kCutFromName = 4;
// Characters the copy command cuts from the end of the path as typed: the
// blank and ".BBS".
constexpr size_t kCutFromCommandPath = kCutFromName + 1;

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
