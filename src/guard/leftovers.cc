// SPDX-License-Identifier: MIT
// Temporary copies by the user file's identity, and the removal of those a
// run that was killed during its copy left beside the user file.
#include "guard/leftovers.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "files/mount_rule.h"
#include "guard/temporary_file.h"

namespace nicktool {

namespace {

std::string Hex(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

// Whether the open leftover `there` is one this run may take away.
bool Removable(const EntryInfo& there, const EntryInfo& user_info,
               int64_t running_user) {
  return there.kind == EntryKind::kRegular && there.links == 1 &&
         there.id != user_info.id &&
         (there.owner == running_user || there.owner == user_info.owner);
}

}  // namespace

std::string TemporaryPrefix(const FileId& user_file_id) {
  return ".nicktool-backup-" + Hex(user_file_id.volume) + "-" +
         Hex(user_file_id.index) + "-";
}

void RemoveLeftovers(FileSystem& files, FoundFile* user_file) {
  if (user_file == nullptr) return;
  // Asked again: a handle that holds the lock says so.
  if (user_file->file->LockForEditing() != LockResult::kLocked) return;
  const EntryInfo held = user_file->file->Info();
  if (held.kind != EntryKind::kRegular) return;
  const std::string prefix = TemporaryPrefix(held.id);
  Directory& directory = *user_file->directory;
  std::vector<std::string> names;
  if (!directory.ReadNames(&names)) return;
  const int64_t running_user = files.CurrentUser();
  for (const std::string& name : names) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
    // Only what is a plain file is opened at all, so that no device sees
    // an open, and none on a mount the run keeps out of; the handle is then
    // judged on its own.
    const std::optional<EntryInfo> there =
        LookWithin(directory, name, running_user);
    if (!there || there->kind != EntryKind::kRegular) continue;
    std::unique_ptr<File> left = directory.OpenForOverwrite(name);
    if (!left) continue;
    if (!Removable(left->Info(), held, running_user)) {
      (void)left->Close();
      continue;
    }
    // A copy that was never committed, discarded the one way every such
    // copy is, through the handle judged: emptied, closed, removed.
    const TemporaryFile leftover(directory, name, std::move(left));
  }
}

}  // namespace nicktool
