// SPDX-License-Identifier: MIT
// Finding the user file: the walk (files/path_walk.h) asked for it, its
// answer given with the path as typed, and the check that the file is
// still the one its name refers to.
#include "files/user_file.h"

#include <utility>

#include "files/mount_rule.h"
#include "files/path_walk.h"

namespace nicktool {

FindResult FindUserFile(FileSystem& files, const CommandPath& typed,
                        FileUse use, const FoundFile* user_file) {
  const std::string& path = typed.system;
  if (path.empty() || path.back() == '/') return {};
  if (use == FileUse::kCopy && user_file == nullptr) return {};
  PathWalk walk(files, use, use == FileUse::kCopy ? user_file : nullptr);
  FindResult result;
  result.file = walk.Find(path);
  if (result.file) return result;
  result.refusal = walk.refusal();
  if (walk.failure()) {
    result.failure = std::move(walk.failure());
    result.failure->path = typed.typed;
  }
  return result;
}

bool StillNamed(FoundFile& found) {
  const EntryInfo held = found.file->Info();
  const std::optional<EntryInfo> named =
      LookWithin(*found.directory, found.name, found.running_user);
  if (held.kind == EntryKind::kMissing || !named ||
      named->kind == EntryKind::kMissing) {
    return false;
  }
  if (!found.by_link) return named->id == held.id;
  // No link is followed again: the name still holds the link the walk
  // followed, and the file still has the name it was found by.
  Directory& directory =
      found.by_link->directory ? *found.by_link->directory : *found.directory;
  const std::optional<EntryInfo> own =
      LookWithin(directory, found.by_link->name, found.running_user);
  return named->id == found.by_link->link && own &&
         own->kind == EntryKind::kRegular && own->id == held.id;
}

}  // namespace nicktool
