// SPDX-License-Identifier: MIT
// The mount rule, and the later looks at a name that keep to it.
#include "files/mount_rule.h"

#include <memory>

namespace nicktool {

bool MayLookInto(const MountFacts& mount, const MountFacts* from,
                 int64_t running_user) {
  switch (mount.table) {
    case MountTable::kNoUserMounts:
      return true;
    case MountTable::kRead:
      // A mount with no FUSE mounter passes. A mounter of -1 matches neither the superuser nor
      // runner 4000, so it is refused.
      return !mount.fuse_mounter || *mount.fuse_mounter == 0 ||
             *mount.fuse_mounter == running_user;
    case MountTable::kUnreadable:
      break;
  }
  // An id of 0 counts as unknown, so two mounts that both report 0 are not taken for the same one.
  return from == nullptr || (mount.id != 0 && mount.id == from->id);
}

LookedAt OpenWithin(Directory& directory, std::string_view name,
                    int64_t running_user) {
  Result<std::unique_ptr<Entry>> opened = directory.OpenEntry(name);
  if (!opened.ok()) return {.entry = nullptr, .error = opened.error()};
  LookedAt looked{.entry = std::move(*opened)};
  const MountFacts from = directory.Mount();
  if (!MayLookInto(looked.entry->Mount(), &from, running_user)) {
    // The handle is dropped here, so a caller has nothing left through which to ask more about the
    // entry.
    looked.entry.reset();
    looked.kept_out = true;
  }
  return looked;
}

std::optional<EntryInfo> LookWithin(Directory& directory, std::string_view name,
                                    int64_t running_user) {
  LookedAt looked = OpenWithin(directory, name, running_user);
  // Tested before the null check, because a kept-out name also has a null entry and would
  // otherwise be reported as missing.
  if (looked.kept_out) return std::nullopt;
  if (!looked.entry) {
    return MissingEntry(std::move(looked.error).value_or(IoError{}));
  }
  return looked.entry->Info();
}

}  // namespace nicktool
